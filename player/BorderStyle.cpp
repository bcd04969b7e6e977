/*
 * Translates a numeric border style into edge flags, and sums a width from those flags.
 */
#include "player/BorderStyle.h"

namespace tunelark {

BorderEdges BorderEdgesOf(int32_t borderStyle) {
    switch (borderStyle) {
        case 1:
            return {.clientEdge = true};
        case 2:
            return {.dialogFrame = true};
        case 3:
            return {.staticEdge = true};
        case 4:
            return {.dialogFrame = true, .clientEdge = true};
        case 5:
            return {.singleLine = true};
        default:
            return {};
    }
}

// Each set flag adds its own amount. For example, style 4 sets dialogFrame and clientEdge, giving
// 3 + 2 = 5, and an unknown style gives 0.
int BorderWidth(const BorderEdges& edges) {
    return (edges.dialogFrame ? 3 : 0) + (edges.clientEdge ? 2 : 0) + (edges.staticEdge ? 1 : 0) +
           (edges.singleLine ? 1 : 0);
}

}  // namespace tunelark
