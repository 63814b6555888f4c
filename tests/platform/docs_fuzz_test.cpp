// The fuzzing entries of docs_fuzz_entries.cpp over a few inputs of each
// kind, good and bad, so that they stay sound between fuzzing runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

int FuzzXMLRead(const uint8_t* AData, size_t ASize);
int FuzzJSON(const uint8_t* AData, size_t ASize);
int FuzzRegExpr(const uint8_t* AData, size_t ASize);

namespace {

int Feed(int (*AEntry)(const uint8_t*, size_t), const std::string& AInput) {
  return AEntry(reinterpret_cast<const uint8_t*>(AInput.data()), AInput.size());
}

TEST(DocsFuzzEntries, TakeGoodAndBadInput) {
  for (const char* xml : {"<a b='1'>x<!--c--><![CDATA[d]]></a>", "<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>", "<a>",
                          "", "\xFF\xFE<\0a\0/\0>\0", "<?xml version='1.0' encoding='koi8-r'?><a/>"})
    EXPECT_EQ(Feed(&FuzzXMLRead, xml), 0);
  for (const char* json : {"{\"a\":[{\"b\":1}]}", "[1,2,", "\"\\ud800\"", "1e999", "[[[[]]]]", ""})
    EXPECT_EQ(Feed(&FuzzJSON, json), 0);
  for (const std::string regexpr : {std::string("\x01(a+)+$\naaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab"),
                                    std::string("\x00[а-я\nабв"), std::string("\x3F(?i)x*\nXXX"),
                                    std::string("\x02^\\w+$\none\ntwo"), std::string("\x00")})
    EXPECT_EQ(Feed(&FuzzRegExpr, regexpr), 0);
}

}  // namespace
