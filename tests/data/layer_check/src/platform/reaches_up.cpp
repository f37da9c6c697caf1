// A platform file that includes the shell: the layer check must refuse it.
#include "shell/menu.h"
