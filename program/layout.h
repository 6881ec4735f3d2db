// The reader's screen layout, its buffer and its counts, named once: the routines draw by these
// names and the packer (tools/pack) checks the issue's content against them.
#pragma once

namespace layout {

// The issue.
inline constexpr int kArticles = 10;
inline constexpr int kFieldWidth = 16;  // a title or byline field of the viewer's header
inline constexpr int kFrameWidth = 16;  // a scroller frame
// The columns a menu entry's title and byline have before they run into the next.
inline constexpr int kTitleRoom = 40, kBylineRoom = 34;

// The 640x480 graphics screen: 80x30 cells of 8x16 pixels, 80 plane bytes a scan line.
inline constexpr int kColumns = 80, kRows = 30, kCellHeight = 16, kLineBytes = 80;
inline constexpr int kIssueRow = 1, kIssueColumn = 30;
inline constexpr int kScrollerRow = 2, kScrollerColumn = 51;
inline constexpr int kHeaderRow = 6;
inline constexpr int kArticleLabelColumn = 6, kAuthorLabelColumn = 46;
inline constexpr int kTitleFieldColumn = 15, kBylineFieldColumn = 54;
inline constexpr int kListRow = 8, kListTitleColumn = 6, kListBylineColumn = 46;  // rows 8-17, an entry a row
inline constexpr int kHelpRow = 23, kHelpColumn = 8;                              // rows 23 and 24
inline constexpr int kWindowRow = 8, kWindowLines = 20;                           // rows 8-27
inline constexpr int kHintRow = 28, kHintColumn = 56;                             // rows 28 and 29
inline constexpr int kLogoX = 101, kLogoY = 24, kLogoWidth = 136, kLogoHeight = 50;
// What Escape in the viewer clears, straight in the planes: rows 8-29.
inline constexpr unsigned kWindowPlaneOffset = kWindowRow * kCellHeight * kLineBytes;
inline constexpr unsigned kWindowPlaneBytes = (kRows - kWindowRow) * kCellHeight * kLineBytes;

// The line buffer, the memory after the image: 800 lines of 80 characters.
inline constexpr int kBufferLines = 800;
inline constexpr unsigned kBufferBytes = kBufferLines * kColumns;
inline constexpr unsigned kBufferParagraphs = kBufferBytes / 16;

// The exit screen: the rows of the 80x25 text mode it fills, character and attribute a cell.
inline constexpr int kExitRows = 22;
inline constexpr unsigned kExitBytes = kExitRows * kColumns * 2;
inline constexpr int kExitCursorRow = 23;  // where DOS goes on after the program

}  // namespace layout
