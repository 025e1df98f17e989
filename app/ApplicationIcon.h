#pragma once

#include <QIcon>

// The program's icon from the sizes it carries, so that title bars, task switchers and docks
// each get a sharp picture at their own size instead of one scaled and blurred.
namespace ApplicationIcon {

// Enough for title bars and task bars, and cheap to hand over before the first frame.
constexpr int SmallSizesUpTo = 48;
// Every size carried, up to 256 px.
constexpr int AllSizes = 256;

QIcon upTo(int largestSide);

} // namespace ApplicationIcon
