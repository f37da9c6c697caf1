// A format that reaches an OS folder of the platform: the layer check must refuse it.
#include "platform/win32/win32_text.h"
