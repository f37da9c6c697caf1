// A file of the bottom layer of export/ that includes a format: the layer check must refuse it.
#include "export/formats/csv_output.h"
