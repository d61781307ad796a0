#pragma once
// Collision categories and the four-word filter data every shape carries, set
// alike for simulation and for queries: word 0 holds the shape's categories,
// word 1 the categories whose contacts it reports, words 2 and 3 are zero.
#include <cstdint>

namespace velorun {

constexpr uint32_t CAT_PLAYER = 0x01;
constexpr uint32_t CAT_SOLID = 0x02;
constexpr uint32_t CAT_DEATH = 0x04;
constexpr uint32_t CAT_GOAL = 0x08;
constexpr uint32_t CAT_VULN = 0x20;

struct FilterData {
    uint32_t word0 = 0;
    uint32_t word1 = 0;
    uint32_t word2 = 0;
    uint32_t word3 = 0;

    friend bool operator==(const FilterData&, const FilterData&) = default;
};

// The player reports death, goal and the unused 0x10 bit.
constexpr FilterData PLAYER_FILTER_DATA{CAT_PLAYER, 0x1C, 0, 0};
// The death plane reports the player and vulnerable objects.
constexpr FilterData DEATH_PLANE_FILTER_DATA{CAT_DEATH, 0x21, 0, 0};

} // namespace velorun
