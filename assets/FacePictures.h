#pragma once

#include <array>
#include <string_view>

// The twenty face pictures, in the order of their files faces/face00.png to face19.png: the
// emoji the artwork draws each from, and the name a screen reader says for it.
struct FacePicture
{
    std::u16string_view emoji;
    std::string_view name;
};

// Chosen to differ in colour and outline at a glance; the order has no meaning in the game.
inline constexpr std::array<FacePicture, 20> FacePictures { {
    { u"\U0001F34E", "red apple" },
    { u"\U0001F347", "grapes" },
    { u"\U0001F955", "carrot" },
    { u"\U0001F349", "watermelon" },
    { u"\U0001F438", "frog" },
    { u"\U0001F433", "spouting whale" },
    { u"\U0001F308", "rainbow" },
    { u"\U0001F344", "mushroom" },
    { u"\U0001F451", "crown" },
    { u"\u26BD", "soccer ball" },
    { u"\U0001F680", "rocket" },
    { u"\U0001F48E", "gem stone" },
    { u"\U0001F43B", "bear" },
    { u"\U0001F335", "cactus" },
    { u"\U0001F33B", "sunflower" },
    { u"\U0001F419", "octopus" },
    { u"\u2602\uFE0F", "umbrella" },
    { u"\U0001F41D", "honeybee" },
    { u"\U0001F369", "doughnut" },
    { u"\U0001F98B", "butterfly" },
} };
