// A format of the layer check's faulty export/ tree.
#pragma once
