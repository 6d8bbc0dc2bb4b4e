#pragma once

// Entries of the shapes that strain the editor's layout, as RTF: many empty paragraphs, one
// long paragraph, a table row of many cells, many pictures. The tests use small ones that
// still strain it; the benchmarks use large ones.

#include <algorithm>
#include <iterator>
#include <string>

namespace quill::testing {

enum class EntryShape {
    EmptyParagraphs, // `count` empty paragraphs in a font of `points`
    OneParagraph,    // one paragraph of about `count` characters
    TableRow,        // one table row of `count` cells
    TableRows,       // `count` cells in rows of ten
    Pictures,        // `count` pictures, one a paragraph
    PicturesInALine, // `count` pictures in one paragraph
};

// A PNG of 4 x 3 blue pixels, in hex as RTF holds it.
inline constexpr const char* kSmallPngHex =
    "89504e470d0a1a0a0000000d49484452000000040000000308020000003b963991000000104944415478da63d0a8380147"
    "0c38390041c610e12578077a0000000049454e44ae426082";

inline std::string ShapedEntry(EntryShape shape, int count, int points = 11)
{
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\\f0\\fs" +
                      std::to_string(points * 2) + " ";
    switch (shape) {
    case EntryShape::EmptyParagraphs:
        for (int k = 0; k < count; ++k)
            rtf += "\\par";
        break;
    case EntryShape::OneParagraph: {
        static const char* const words[] = {"the", "morning", "walked", "garden", "coffee", "letter", "friend",
                                            "rain", "river", "quiet", "thought", "caf\\'e9", "evening", "market"};
        std::size_t start = rtf.size();
        for (std::size_t n = 0; rtf.size() - start < static_cast<std::size_t>(count); ++n) {
            rtf += words[n * 7 % std::size(words)];
            rtf += n % 97 == 96 ? ". " : " ";
        }
        break;
    }
    case EntryShape::TableRow:
    case EntryShape::TableRows: {
        const int perRow = shape == EntryShape::TableRow ? count : 10;
        for (int row = 0; row * perRow < count; ++row) {
            rtf += "\\trowd\\trgaph108";
            for (int cell = 1; cell <= std::min(perRow, 10); ++cell)
                rtf += "\\cellx" + std::to_string(cell * 900);
            rtf += "\\pard\\intbl ";
            for (int cell = 0; cell < perRow; ++cell)
                rtf += "cell " + std::to_string(row * perRow + cell) + "\\cell ";
            rtf += "\\row\r\n";
        }
        break;
    }
    case EntryShape::Pictures:
    case EntryShape::PicturesInALine:
        for (int k = 0; k < count; ++k) {
            rtf += "{\\pict\\pngblip\\picw4\\pich3\\picwgoal240\\pichgoal180 ";
            rtf += kSmallPngHex;
            rtf += shape == EntryShape::Pictures ? "}\\par\r\n" : "} ";
        }
        break;
    }
    return rtf + "}";
}

} // namespace quill::testing
