// A file of the bottom layer that includes the shell: the layer check must refuse it.
#include "shell/menu.h"
