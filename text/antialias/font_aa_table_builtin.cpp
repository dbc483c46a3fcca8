// The built-in cutoff tables: rows of font name and style over shared record
// tables. Each record is {size in points, colour type, outside cutoff, inside
// cutoff, ramp exponent}; a table ends at the first size not above 0.
#include "text/antialias/font_aa_table_builtin.h"

namespace vxm {
namespace {

// Holds each of its records twice, and the importer removes no duplicates, so the default table
// ends up with eight records when memory allows. Light text comes before dark here, unlike in the
// tables below. The ramp between the two cutoffs is 1.06 wide at 16 points (0.5 + 0.56) and 1.6 at
// 32.
constexpr BuiltinAaRecord kT1[] = {
    {16.0f, 1, -0.56f, 0.5f, 1.0f},
    {32.0f, 1, -0.8f, 0.8f, 1.0f},
    {16.0f, 1, -0.56f, 0.5f, 1.0f},
    {32.0f, 1, -0.8f, 0.8f, 1.0f},
    {16.0f, 0, -0.56f, 0.5f, 1.0f},
    {32.0f, 0, -0.8f, 0.8f, 1.0f},
    {16.0f, 0, -0.56f, 0.5f, 1.0f},
    {32.0f, 0, -0.8f, 0.8f, 1.0f},
    {-1.0f, 0, 0.0f, 0.0f, 0.0f},
};
// Shared by five rows, so an edit here changes all of them. For light text the ramp is 0.75 wide
// at 6 points, from -0.675 to 0.075, and 1.2 at 20 points.
constexpr BuiltinAaRecord kT2[] = {
    {6.0f, 0, -0.405f, 0.304f, 1.0f},
    {8.0f, 0, -0.407f, 0.373f, 1.0f},
    {9.0f, 0, -0.42f, 0.56f, 1.0f},
    {13.0f, 0, -0.42f, 0.56f, 1.0f},
    {20.0f, 0, -0.47f, 0.61f, 1.0f},
    {6.0f, 1, -0.675f, 0.075f, 1.0f},
    {9.0f, 1, -0.595f, 0.255f, 1.0f},
    {12.0f, 1, -0.54f, 0.4f, 1.0f},
    {20.0f, 1, -0.55f, 0.65f, 1.0f},
    {-1.0f, 0, 0.0f, 0.0f, 0.0f},
};
// Shared by thirteen rows, more than any other table. It departs from kT2 in four records: dark
// text at 6 and 8 points, and light text at 9 and 12.
constexpr BuiltinAaRecord kT3[] = {
    {6.0f, 0, -0.44f, 0.436f, 1.0f},
    {8.0f, 0, -0.43f, 0.494f, 1.0f},
    {9.0f, 0, -0.42f, 0.56f, 1.0f},
    {13.0f, 0, -0.42f, 0.56f, 1.0f},
    {20.0f, 0, -0.47f, 0.61f, 1.0f},
    {6.0f, 1, -0.675f, 0.075f, 1.0f},
    {9.0f, 1, -0.545f, 0.305f, 1.0f},
    {12.0f, 1, -0.5f, 0.44f, 1.0f},
    {20.0f, 1, -0.55f, 0.65f, 1.0f},
    {-1.0f, 0, 0.0f, 0.0f, 0.0f},
};
// Used by one row, the style 2 entry of a name whose style 0 entry uses kT3. From 6 to 12 points
// the dark outside cutoff stays at -0.416 and only the inside one moves, from 0.316 to 0.516.
constexpr BuiltinAaRecord kT4[] = {
    {6.0f, 0, -0.416f, 0.316f, 1.0f},
    {12.0f, 0, -0.416f, 0.516f, 1.0f},
    {20.0f, 0, -0.55f, 0.65f, 1.0f},
    {6.0f, 1, -0.685f, 0.065f, 1.0f},
    {9.0f, 1, -0.695f, 0.155f, 1.0f},
    {12.0f, 1, -0.62f, 0.32f, 1.0f},
    {20.0f, 1, -0.65f, 0.55f, 1.0f},
    {-1.0f, 0, 0.0f, 0.0f, 0.0f},
};
// Shared by six rows. Dark text has the same cutoffs at 6 and 12 points, while the light ramp
// widens from 0.75 at 6 points to 0.85 at 9.
constexpr BuiltinAaRecord kT5[] = {
    {6.0f, 0, -0.42f, 0.56f, 1.0f},
    {12.0f, 0, -0.42f, 0.56f, 1.0f},
    {20.0f, 0, -0.47f, 0.61f, 1.0f},
    {6.0f, 1, -0.575f, 0.175f, 1.0f},
    {9.0f, 1, -0.395f, 0.455f, 1.0f},
    {12.0f, 1, -0.42f, 0.52f, 1.0f},
    {20.0f, 1, -0.55f, 0.65f, 1.0f},
    {-1.0f, 0, 0.0f, 0.0f, 0.0f},
};
// The cutoffs need not move one way with size: the dark inside one falls from 0.77 at 6 points to
// 0.54 at 12, then rises to 0.65 at 20.
constexpr BuiltinAaRecord kT6[] = {
    {6.0f, 0, -0.29f, 0.77f, 1.0f},
    {12.0f, 0, -0.44f, 0.54f, 1.0f},
    {20.0f, 0, -0.55f, 0.65f, 1.0f},
    {6.0f, 1, -0.473f, 0.393f, 1.0f},
    {12.0f, 1, -0.443f, 0.498f, 1.0f},
    {20.0f, 1, -0.637f, 0.695f, 1.0f},
    {-1.0f, 0, 0.0f, 0.0f, 0.0f},
};
// Shared by ten rows. Its dark records at 12 and 20 points equal those of kT6 but are separate
// copies, so changing one table leaves the other as it was.
constexpr BuiltinAaRecord kT7[] = {
    {6.0f, 0, -0.485f, 0.336f, 1.0f},
    {12.0f, 0, -0.44f, 0.54f, 1.0f},
    {20.0f, 0, -0.55f, 0.65f, 1.0f},
    {6.0f, 1, -0.765f, 0.105f, 1.0f},
    {9.0f, 1, -0.835f, 0.195f, 1.0f},
    {12.0f, 1, -0.76f, 0.32f, 1.0f},
    {20.0f, 1, -0.8f, 0.4f, 1.0f},
    {-1.0f, 0, 0.0f, 0.0f, 0.0f},
};
// Shared by three rows. For light text at 9 points nearly the whole ramp lies on the negative
// side, from -0.825 to 0.025.
constexpr BuiltinAaRecord kT8[] = {
    {6.0f, 0, -0.53f, 0.25f, 1.0f},
    {9.0f, 0, -0.44f, 0.2f, 1.0f},
    {10.0f, 0, -0.438f, 0.238f, 1.0f},
    {20.0f, 0, -0.6f, 0.4f, 1.0f},
    {6.0f, 1, -0.825f, 0.075f, 1.0f},
    {9.0f, 1, -0.825f, 0.025f, 1.0f},
    {12.0f, 1, -0.82f, 0.12f, 1.0f},
    {20.0f, 1, -0.86f, 0.34f, 1.0f},
    {-1.0f, 0, 0.0f, 0.0f, 0.0f},
};
// The dark records at 12 and 20 points match those of kT10, kT13 and kT16; among dark records,
// only the one at 6 points sets these four tables apart.
constexpr BuiltinAaRecord kT9[] = {
    {6.0f, 0, -0.45f, 0.33f, 1.0f},
    {12.0f, 0, -0.43f, 0.53f, 1.0f},
    {20.0f, 0, -0.55f, 0.65f, 1.0f},
    {6.0f, 1, -0.715f, 0.035f, 1.0f},
    {9.0f, 1, -0.735f, 0.115f, 1.0f},
    {12.0f, 1, -0.65f, 0.29f, 1.0f},
    {20.0f, 1, -0.66f, 0.54f, 1.0f},
    {-1.0f, 0, 0.0f, 0.0f, 0.0f},
};
// Light text has the same four records as in kT3; the difference lies in the dark half, with three
// sizes here instead of five.
constexpr BuiltinAaRecord kT10[] = {
    {6.0f, 0, -0.415f, 0.365f, 1.0f},
    {12.0f, 0, -0.43f, 0.53f, 1.0f},
    {20.0f, 0, -0.55f, 0.65f, 1.0f},
    {6.0f, 1, -0.675f, 0.075f, 1.0f},
    {9.0f, 1, -0.545f, 0.305f, 1.0f},
    {12.0f, 1, -0.5f, 0.44f, 1.0f},
    {20.0f, 1, -0.55f, 0.65f, 1.0f},
    {-1.0f, 0, 0.0f, 0.0f, 0.0f},
};
// Both colour kinds use the sizes 6, 10 and 20. The dark records at 10 and 20 points and the light
// one at 20 equal those of kT8.
constexpr BuiltinAaRecord kT11[] = {
    {6.0f, 0, -0.485f, 0.336f, 1.0f},
    {10.0f, 0, -0.438f, 0.238f, 1.0f},
    {20.0f, 0, -0.6f, 0.4f, 1.0f},
    {6.0f, 1, -0.781f, 0.01f, 1.0f},
    {10.0f, 1, -0.824f, 0.059f, 1.0f},
    {20.0f, 1, -0.86f, 0.34f, 1.0f},
    {-1.0f, 0, 0.0f, 0.0f, 0.0f},
};
// The light outside cutoff at 9 points, -0.895, is the lowest in the whole set. Dark text has
// equal cutoffs at 6 and 8 points.
constexpr BuiltinAaRecord kT12[] = {
    {6.0f, 0, -0.5f, 0.56f, 1.0f},
    {8.0f, 0, -0.5f, 0.56f, 1.0f},
    {9.0f, 0, -0.48f, 0.55f, 1.0f},
    {10.0f, 0, -0.475f, 0.575f, 1.0f},
    {20.0f, 0, -0.55f, 0.65f, 1.0f},
    {6.0f, 1, -0.725f, 0.025f, 1.0f},
    {9.0f, 1, -0.895f, 0.155f, 1.0f},
    {12.0f, 1, -0.815f, 0.235f, 1.0f},
    {20.0f, 1, -0.79f, 0.41f, 1.0f},
    {-1.0f, 0, 0.0f, 0.0f, 0.0f},
};
// Serves style 2 of the name that kT12 serves for style 0; the light record at 20 points is the
// same in both.
constexpr BuiltinAaRecord kT13[] = {
    {6.0f, 0, -0.465f, 0.315f, 1.0f},
    {12.0f, 0, -0.43f, 0.53f, 1.0f},
    {20.0f, 0, -0.55f, 0.65f, 1.0f},
    {6.0f, 1, -0.725f, 0.025f, 1.0f},
    {6.0f, 1, -0.745f, 0.105f, 1.0f},
    {12.0f, 1, -0.76f, 0.18f, 1.0f},
    {20.0f, 1, -0.79f, 0.41f, 1.0f},
    {-1.0f, 0, 0.0f, 0.0f, 0.0f},
};
// Differs from kT17 in two records only: dark text at 6 points and light text at 12.
constexpr BuiltinAaRecord kT14[] = {
    {6.0f, 0, -0.407f, 0.373f, 1.0f},
    {8.0f, 0, -0.39f, 0.49f, 1.0f},
    {9.0f, 0, -0.42f, 0.56f, 1.0f},
    {13.0f, 0, -0.42f, 0.56f, 1.0f},
    {20.0f, 0, -0.47f, 0.61f, 1.0f},
    {6.0f, 1, -0.675f, 0.075f, 1.0f},
    {9.0f, 1, -0.595f, 0.255f, 1.0f},
    {12.0f, 1, -0.55f, 0.39f, 1.0f},
    {20.0f, 1, -0.55f, 0.65f, 1.0f},
    {-1.0f, 0, 0.0f, 0.0f, 0.0f},
};
constexpr BuiltinAaRecord kT15[] = {
    {6.0f, 0, -0.29f, 0.77f, 1.0f},
    {20.0f, 0, -0.29f, 0.77f, 1.0f},
    {6.0f, 1, -0.675f, 0.075f, 1.0f},
    {9.0f, 1, -0.405f, 0.45f, 1.0f},
    {12.0f, 1, -0.37f, 0.57f, 1.0f},
    {20.0f, 1, -0.5f, 0.7f, 1.0f},
    {-1.0f, 0, 0.0f, 0.0f, 0.0f},
};
// Serves style 2 of a name whose style 0 row uses kT7, so an edit to that shared table does not
// reach this style.
constexpr BuiltinAaRecord kT16[] = {
    {6.0f, 0, -0.437f, 0.337f, 1.0f},
    {12.0f, 0, -0.43f, 0.53f, 1.0f},
    {20.0f, 0, -0.55f, 0.65f, 1.0f},
    {6.0f, 1, -0.735f, 0.015f, 1.0f},
    {9.0f, 1, -0.785f, 0.065f, 1.0f},
    {12.0f, 1, -0.73f, 0.21f, 1.0f},
    {20.0f, 1, -0.88f, 0.32f, 1.0f},
    {-1.0f, 0, 0.0f, 0.0f, 0.0f},
};
// The light record at 9 points repeats the cutoffs of kT2, and the one at 12 points those of kT3.
constexpr BuiltinAaRecord kT17[] = {
    {6.0f, 0, -0.36f, 0.42f, 1.0f},
    {8.0f, 0, -0.39f, 0.49f, 1.0f},
    {9.0f, 0, -0.42f, 0.56f, 1.0f},
    {13.0f, 0, -0.42f, 0.56f, 1.0f},
    {20.0f, 0, -0.47f, 0.61f, 1.0f},
    {6.0f, 1, -0.675f, 0.075f, 1.0f},
    {9.0f, 1, -0.595f, 0.255f, 1.0f},
    {12.0f, 1, -0.5f, 0.44f, 1.0f},
    {20.0f, 1, -0.55f, 0.65f, 1.0f},
    {-1.0f, 0, 0.0f, 0.0f, 0.0f},
};

// Row names are kept byte for byte, "Windgdings" included.
constexpr BuiltinAaRow kRows[] = {
    {kT1, "default", 0},
    {kT2, "Andale Mono IPA", 0},
    {kT3, "Arial", 0},
    {kT3, "Arial Italic", 0},
    {kT4, "Arial", 2},
    {kT5, "Arial Black", 0},
    {kT2, "Bell MT", 0},
    {kT6, "Bernard MT Condensed", 0},
    {kT7, "Bodoni MT", 0},
    {kT3, "Bookman OS", 0},
    {kT2, "Calisto MT", 0},
    {kT8, "Castellar", 0},
    {kT7, "Centaur", 0},
    {kT9, "Century Gothic", 0},
    {kT3, "Century Schoolbook", 0},
    {kT2, "Colona MT", 0},
    {kT10, "Comic Sans MS", 0},
    {kT8, "Courier New", 0},
    {kT11, "Curlz MT", 0},
    {kT7, "Engravers MT", 0},
    {kT7, "Felix Titling", 0},
    {kT7, "Footlight MT Light", 0},
    {kT5, "Forte", 0},
    {kT7, "Garamond", 0},
    {kT12, "Georgia", 0},
    {kT13, "Georgia", 2},
    {kT3, "Gill Sans MT", 0},
    {kT14, "Helvetica", 0},
    {kT15, "Impact", 0},
    {kT7, "Imprint MT Shadow", 0},
    {kT3, "Lucida Console", 0},
    {kT3, "Lucida Sans Regular", 0},
    {kT5, "Matura MT Script Capitals", 0},
    {kT3, "OCR A Extended", 0},
    {kT3, "Old English Text MT", 0},
    {kT3, "Onyx", 0},
    {kT7, "Palace Script MT", 0},
    {kT7, "Perpetua", 0},
    {kT8, "Perpetua Titling MT Light", 0},
    {kT3, "Rockwell", 0},
    {kT5, "Script MT Bold", 0},
    {kT3, "Tahoma", 0},
    {kT7, "Times New Roman", 0},
    {kT16, "Times New Roman", 2},
    {kT17, "Trebuchet MS", 0},
    {kT3, "Tw Cen MT", 0},
    {kT2, "Verdana", 0},
    {kT5, "Webdings", 0},
    {kT5, "Windgdings", 0},
    {nullptr, nullptr, 0},
};

}  // namespace

// No count is given: callers walk on until the row whose name is null. The rows have only styles 0
// and 2, so in a list filled from them alone FindFontTable gives null for style 1, having neither
// an exact match nor a style 3 table to fall back on. The rows are static constants and must not
// be freed.
const BuiltinAaRow* BuiltinAaRows() { return kRows; }

}  // namespace vxm
