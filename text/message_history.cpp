#include "text/message_history.h"

MessageHistory g_MessageHistory{};
