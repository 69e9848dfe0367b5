// Least bodies for what is not built yet; see standins.h for the list.
#include "app/standins.h"
