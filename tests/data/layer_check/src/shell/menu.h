// The top layer of the layer check's faulty tree.
#pragma once
