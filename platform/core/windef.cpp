#include "platform/core/windef.h"
