#pragma once

// Where the preview view's text sits: its margins and the bar that marks a piece's first line.

#include <QtGlobal>

namespace PreviewViewMetrics {

// The space between the view's border and its text, as a text document keeps it.
inline constexpr qreal Margin = 4;
// The bar that marks a line beginning a piece, in the left margin, and where
// the text starts beside it.
inline constexpr qreal MarkBarLeft = 2;
inline constexpr qreal MarkBarWidth = 4;
inline constexpr qreal TextLeft = MarkBarLeft + MarkBarWidth + Margin;

} // namespace PreviewViewMetrics
