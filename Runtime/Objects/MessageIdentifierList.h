#pragma once

struct MessageIdentifier;

// Visits every registered message record in registration order.
void ForEachRegisteredMessage(void (*visit)(MessageIdentifier& message, void* userData), void* userData);
