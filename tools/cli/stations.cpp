#include "stations.h"

#include <cstring>

#include "settings/WLocations.h"

const WLocation* find_station(const WLocation* node, const char* code)
{
    for (; node != nullptr; node = node->next) {
        if (node->children == nullptr) {
            if (strcmp(node->code, code) == 0)
                return node;
        } else if (const WLocation* found = find_station(node->children, code)) {
            return found;
        }
    }
    return nullptr;
}
