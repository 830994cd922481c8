// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/NearestStations.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

// Finds the stations nearest to a point. The constructor turns each station's coordinates into a
// unit vector, and a search ranks the vectors by dot product, which needs no trigonometry per
// station. Only the winners get a real distance, from great_circle_km().
constexpr double kRadiansPerDegree = M_PI / 180.0;

struct UnitVector {
    double x, y, z;
};

UnitVector unit_vector(WCoordinates where)
{
    double latitude = where.latitude * kRadiansPerDegree;
    double longitude = where.longitude * kRadiansPerDegree;
    return UnitVector{cos(latitude) * cos(longitude), cos(latitude) * sin(longitude),
                      sin(latitude)};
}

} // namespace

double great_circle_km(WCoordinates a, WCoordinates b)
{
    // The haversine form: exact on a sphere and well-conditioned for the
    // short distances that matter here.
    double lat1 = a.latitude * kRadiansPerDegree;
    double lat2 = b.latitude * kRadiansPerDegree;
    double dLat = lat2 - lat1;
    double dLon = (b.longitude - a.longitude) * kRadiansPerDegree;
    double h =
        sin(dLat / 2) * sin(dLat / 2) + cos(lat1) * cos(lat2) * sin(dLon / 2) * sin(dLon / 2);
    // Rounding can lift the root slightly above 1 for opposite points, where asin() would give
    // NaN.
    return 2 * kEarthRadiusKm * asin(std::min(1.0, sqrt(h)));
}

WStationFinder::WStationFinder()
{
    // The lambda captures nothing, so the vector it fills travels through the `data` pointer.
    for_each_station(
        [](const char* code, WCoordinates where, void* data) {
            auto* stations = static_cast<std::vector<Station>*>(data);
            UnitVector v = unit_vector(where);
            Station station{v.x, v.y, v.z, {}};
            memcpy(station.code, code, sizeof(station.code));
            stations->push_back(station);
        },
        &fStations);
}

int WStationFinder::Nearest(WCoordinates where, WNearStation* out, int count) const
{
    if (out == nullptr || count <= 0)
        return 0;
    // The nearest stations have the largest dot products with the point; a
    // small sorted list of the best so far is all that is kept.
    struct Best {
        double dot;
        const Station* station;
    };
    std::vector<Best> best;
    // One place more than `count`, because a new entry goes in before the worst is dropped.
    best.reserve(size_t(count) + 1);
    UnitVector v = unit_vector(where);
    for (const Station& station : fStations) {
        double dot = v.x * station.x + v.y * station.y + v.z * station.z;
        // Once the list is full, a tie with the last entry loses, so the station read earlier
        // stays.
        if (best.size() == size_t(count) && dot <= best.back().dot)
            continue;
        // The list runs from large to small, hence the reversed comparison. An equal value goes
        // after those present: 0.8 into 0.9, 0.8, 0.7 lands at index 2.
        auto at = std::upper_bound(best.begin(), best.end(), dot,
                                   [](double d, const Best& b) { return d > b.dot; });
        best.insert(at, Best{dot, &station});
        if (best.size() > size_t(count))
            best.pop_back();
    }
    int found = 0;
    for (const Best& b : best) {
        WNearStation& near = out[found++];
        memcpy(near.code, b.station->code, sizeof(near.code));
        WCoordinates at{};
        (void)station_coordinates(near.code, &at);
        // Computed from the coordinates, not as the arc cosine of the dot product, which loses
        // precision when the points are close.
        near.distance = great_circle_km(where, at);
    }
    return found;
}
