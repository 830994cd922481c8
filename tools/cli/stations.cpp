/*
 * Checks the shape of station and zone codes and searches the location tree for a station. The
 * shape checks don't tell whether the list holds a code.
 */
#include "stations.h"

#include <cctype>
#include <cstring>

#include "settings/WLocations.h"

bool is_station_code(const char* text)
{
    if (strlen(text) != 4)
        return false;
    for (const char* p = text; *p != '\0'; p++) {
        if (!isalnum(static_cast<unsigned char>(*p)))
            return false;
    }
    return true;
}

bool is_zone_code(const char* text)
{
    if (strcmp(text, "------") == 0)
        return true;
    if (strlen(text) != 6)
        return false;
    auto at = [text](int i) { return static_cast<unsigned char>(text[i]); };
    // The length test above keeps these six reads inside the string.
    return isalpha(at(0)) && isalpha(at(1)) && (at(2) == 'Z' || at(2) == 'z') && isdigit(at(3)) &&
           isdigit(at(4)) && isdigit(at(5));
}

const WLocation* find_station(const WLocation* node, const char* code)
{
    for (; node != nullptr; node = node->next) {
        // Depth first; a node with children is searched but never compared itself.
        if (node->children == nullptr) {
            if (strcmp(node->code, code) == 0)
                return node;
        } else if (const WLocation* found = find_station(node->children, code)) {
            return found;
        }
    }
    return nullptr;
}
