// An entry file that reaches the exporter's command line: the layer check must refuse it.
#include "export/register/import.h"
#include "export/cli/options.h"
