// Helpers of the index tests: opening index files, setting record fields,
// walking a tag and checking the structure of its tree in the file.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "dbf/xdbf_dbffile.h"
#include "dbf/xdbf_idxfile.h"

// Byte offsets in index files: block (or page) n, entry n of an ".mdx" tag
// table of 32-byte entries, and the fields of a dBase IV entry after its name.
constexpr std::size_t BlockAt(Int64 ABlock) { return static_cast<std::size_t>(ABlock) * IndexBlockSize; }
constexpr std::size_t MdxTagEntryAt(int ATag) {
  return MdxHeader::TagTable + static_cast<std::size_t>(MdxTagEntry::Length) * (ATag + 1);
}
constexpr std::size_t MdxTag4Tail = MdxTagEntry::Name + MdxTagEntry::Name4Size + 1;

TIndexFile* OpenIndexFile(TDbfFile* ATable, const std::string& AFileName, TPagedFileMode AMode);
void SetText(TDbfFile* ATable, Byte* ARecord, const std::string& AField, const std::string& AValue);
void SetNumber(TDbfFile* ATable, Byte* ARecord, const std::string& AField, double AValue);
std::string GetText(TDbfFile* ATable, const Byte* ARecord, const std::string& AField);

// The record numbers of the selected tag in its order (First, then Next).
std::vector<Integer> WalkRecNos(TIndexFile* AIndex);
// The same walked backwards (Last, then Prev), reversed again.
std::vector<Integer> WalkRecNosBackwards(TIndexFile* AIndex);
// "NAME=recno" of the table's NAME field along the selected tag.
std::vector<std::string> WalkNames(TIndexFile* AIndex);
std::vector<std::string> SortedNames(const std::multimap<std::string, Integer>& AEntries);
// Reads the tag's tree from the file (after a flush) and checks it: keys in
// order within and across pages, each parent entry carrying the greatest key
// of its subtree, every leaf at the same depth, counts within the page.
// Returns the number of keys.
int CheckTree(TIndexFile* AIndex, Integer ATag);
