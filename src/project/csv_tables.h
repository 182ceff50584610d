// The station table and the ground lines as CSV, for spreadsheets: out of
// the project (one file per table) and back into it.
//
// NAME.csv holds the station table: a header row naming every item 1..n by
// its number and, where the item is written in a band, that band's first
// caption line ("4 追加距離"); then one row per station, text items as text
// (always between double quotes), numeric items as the text their format
// pattern gives (as the grid shows them; a value wider than its field
// without the grid's "%" mark). NAME.JG1.csv ... NAME.JGE.csv hold the
// ground lines: a header "距離,地盤高", then one row per point.
//
// Reading takes what spreadsheet programs write: UTF-8 with or without a
// byte-order mark or Shift-JIS (CP932), detected or forced; comma,
// semicolon or tab as separator; fields in double quotes ("" for a quote
// inside); CR LF, LF or CR line ends. Whatever the data files cannot hold is
// refused with one line naming the file, line and column.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavik {

struct ProfileProject;

enum class CsvEncoding {
    Detect,  // reading only: a byte-order mark, else valid UTF-8, else CP932
    Utf8,    // written with a byte-order mark
    Cp932,   // Shift-JIS as the data files hold it
};

// NAME.csv and NAME.JGn.csv (n in upper-case hexadecimal, as the data files).
std::string stationTableCsvName(std::string_view base);
std::string groundLineCsvName(std::string_view base, int groundLine);

// The ground line a CSV file name stands for: 1..14 for a name ending in
// ".JG1.csv" ... ".JGE.csv" (in any case), 0 for any other name.
int groundLineOfCsvName(std::string_view fileName);

struct CsvFile {
    std::string name;   // file name without directory
    std::string bytes;  // in the chosen encoding
};

// The CSV files of the project named after `base`: the station table, then
// ground lines 1..groundLineCount. Bytes of a stored text that are not
// Shift-JIS (a double-byte character cut in two) are written as U+FFFD, or
// as "?" in Shift-JIS, and `warnings` gets a line for each such cell;
// reading the file back keeps the stored bytes of a cell left as it is.
// Returns false with a message when `encoding` is Detect.
bool exportCsvTables(const ProfileProject& project, std::string_view base, CsvEncoding encoding,
                     std::vector<CsvFile>& files, std::vector<std::string>& warnings, std::string& message);

// One CSV file to read: the station table (groundLine 0) or a ground line.
struct CsvInput {
    std::string name;  // how messages name the file
    std::string bytes;
    int groundLine = 0;
};

struct CsvReadOptions {
    CsvEncoding encoding = CsvEncoding::Detect;
    char separator = 0;  // ',', ';' or '\t'; 0: the one the header line uses
};

// One cell whose written form changes, or a row added or removed (item 0).
struct CsvCellChange {
    int row = 0;          // the station's or the point's number, from 1
    std::string station;  // station table: the station's name (its first text item), blanks trimmed
    int item = 0;         // station table: the item number; a ground line: 1 distance, 2 height; 0 a whole row
    std::string before;   // as the data file holds it, blanks trimmed ("" for an added row)
    std::string after;    // the same ("" for a removed row)
};

// What reading one file changes, row by row in the form the data files
// hold: rows beyond the old count are added, rows beyond the new count
// removed, rows in both whose written form differs changed.
struct CsvTableChange {
    std::string name;
    int groundLine = 0;
    int rowsBefore = 0;
    int rowsAfter = 0;
    int added = 0;
    int changed = 0;
    int removed = 0;
    std::vector<CsvCellChange> cells;  // each changed cell, then the rows added or removed
};

// Replaces the station table and the ground lines of `inputs` with their
// rows. Every file is checked before anything is replaced: on the first
// fault the project is left exactly as it was and `message` is one line
// naming file, line and column. Every value is stored as a reload of the
// saved file would give it (numbers rounded to their field, texts padded).
bool importCsvTables(ProfileProject& project, const std::vector<CsvInput>& inputs, const CsvReadOptions& options,
                     std::vector<CsvTableChange>& changes, std::string& message);

}  // namespace tavik
