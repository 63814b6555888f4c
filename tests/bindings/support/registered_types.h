// What a compilation registered, for the importer tests: a type by name,
// its place in the type list, and the members a type registered itself
// (their counts, names and types).
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <sstream>
#include <string>

#include "core/vpCompil.h"

namespace test_support {

// The type of that name (a failure when there is none).
inline TVpType* RegisteredType(TVpCompiler* ACompiler, const char* AName) {
  TVpType* type = ACompiler->Types->Find(AName, 0);
  EXPECT_NE(type, nullptr) << AName;
  return type;
}

// Its place in the list of types, -1 when absent.
inline Integer RegisteredIndex(TVpCompiler* ACompiler, TVpType* AType) {
  for (Integer i = 0; i < ACompiler->Types->Count(); ++i)
    if (ACompiler->Types->Items(i) == AType) return i;
  return -1;
}

// "methods/properties/array properties" the type registered itself.
inline std::string MemberCounts(TVpType* AType) {
  Integer methods = 0, properties = 0, indexed = 0;
  for (TIdentObject* m : AType->Members.List()) {
    if (dynamic_cast<TClassIndexedProp*>(m))
      ++indexed;
    else if (dynamic_cast<TClassPublicProp*>(m))
      ++properties;
    else if (m->Kind == ikProc)
      ++methods;
  }
  return std::to_string(methods) + "/" + std::to_string(properties) + "/" + std::to_string(indexed);
}

// The names of the members the type registered itself, in their order,
// separated by spaces.
inline std::string MemberNames(TVpType* AType) {
  std::string names;
  for (TIdentObject* m : AType->Members.List()) {
    if (!names.empty()) names += ' ';
    names += m->Name;
  }
  return names;
}

// A class with its counts ("methods/properties/indexed properties") and its
// member names in registration order, separated by spaces.
struct TClassMembers {
  const char* Class;
  const char* Counts;
  const char* Names;
};

// Each class of the table registered the members the table lists.
inline void ExpectMembers(TVpCompiler* ACompiler, std::span<const TClassMembers> ARows) {
  for (const TClassMembers& row : ARows) {
    SCOPED_TRACE(row.Class);
    TVpType* type = RegisteredType(ACompiler, row.Class);
    if (!type) continue;
    EXPECT_EQ(MemberCounts(type), row.Counts);
    EXPECT_EQ(MemberNames(type), row.Names);
  }
}

// A class with some of its members and the types their declarations name,
// as "Member:Type Member:Type".
struct TClassMemberTypes {
  const char* Class;
  const char* Types;
};

// Each listed member of each class has the type that its declared type name
// stands for in the compilation (so "string" and "String" are one type).
inline void ExpectMemberTypes(TVpCompiler* ACompiler, std::span<const TClassMemberTypes> ARows) {
  for (const TClassMemberTypes& row : ARows) {
    SCOPED_TRACE(row.Class);
    TVpType* type = RegisteredType(ACompiler, row.Class);
    if (!type) continue;
    std::istringstream pairs(row.Types);
    std::string pair;
    while (pairs >> pair) {
      const std::size_t colon = pair.find(':');
      ASSERT_NE(colon, std::string::npos) << pair;
      const std::string member = pair.substr(0, colon), typeName = pair.substr(colon + 1);
      TIdentObject* ident = type->Members.Find(member.c_str(), 0);
      TVpType* expected = ACompiler->Types->Find(typeName.c_str(), 0);
      ASSERT_NE(ident, nullptr) << member;
      ASSERT_NE(expected, nullptr) << typeName;
      EXPECT_EQ(ident->ValueType, expected) << member << " is of type "
                                            << (ident->ValueType ? ident->ValueType->Name : AnsiString("none"))
                                            << ", not " << typeName;
    }
  }
}

}  // namespace test_support
