#pragma once
// Where the watermark picture library lives: ten example categories
// delivered with the program's data, and "User" for the pictures the user
// imports.

#include <QString>
#include <array>

struct LibraryCategory {
    const char* button;  // the category's button in the library window
    const char* name;    // its folder under Example/
};

// In the order of their buttons across the library window.
inline constexpr std::array<LibraryCategory, 11> kLibraryCategories = {{
    {"VaskButton1", "Protection"},
    {"VaskButton2", "Business"},
    {"VaskButton3", "Love"},
    {"VaskButton4", "Festival"},
    {"VaskButton5", "Icon"},
    {"VaskButton6", "Feature"},
    {"VaskButton7", "Digital"},
    {"VaskButton8", "Cute"},
    {"VaskButton9", "Life"},
    {"VaskButton0", "Animated"},
    {"VaskButton10", "User"},
}};
inline constexpr int kUserCategory = 10;

struct LibraryFolders {
    QString examples;  // "<data folder>/Example/": the example categories
    QString user;      // the imported pictures, with a trailing slash

    // The folder of category 0 .. 10, with a trailing slash.
    QString CategoryFolder(int category) const;
};

// The library of the program in `programDir`: the examples in its data
// folder (PlacesFor); "User" beside them when the program is portable and
// the user may write there (the Example folder, or the program's folder while
// Example does not exist), else $XDG_DATA_HOME/tessaly/Example/User/ (an
// installed program, never its shared data even when root runs it).
LibraryFolders LibraryFoldersFor(const QString& programDir);
