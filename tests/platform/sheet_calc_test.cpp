// The formula calculator: a table of formulas over a small workbook with
// the values Gnumeric's ssconvert --recalc calculates from the same cells
// (an XLSX of them, checked by hand); Gnumeric's everyday table of
// sheet_formulas_test agrees where the calculator takes the function;
// circles, long chains, names no program knows and the workbook source's
// options boAutoCalc and boCalcBeforeSaving.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

#include "platform/rtl/dateutils.h"
#include "platform/rtl/sysutils.h"
#include "platform/sheet/fpsheet.h"
#include "platform/sheet/fpsheetio.h"
#include "platform/sheet/xlsformula.h"
#include "tests/platform/sheet_calc_data.h"

namespace {

using sheet_calc_data::FillCalcData;
using sheet_calc_data::TCalcCase;

// Data of "Sheet1": A1:A5 1..5, B1:B4 apple, Banana, cherry, date, C1 TRUE,
// C2 the text "12", D1:F2 1 2 3 / 10 20 30; "Sheet2"!A1:A3 100, 200, "x";
// "My Sheet"!A1 7.  The formulas go to column H.
const TCalcCase kCases[] = {
    {"1+2*3", "7"},
    {"(1+2)*3", "9"},
    {"2^10", "1024"},
    {"-2^2", "4"},
    {"7/2", "3.5"},
    {"1/0", "#DIV/0!"},
    {"\"a\"&\"b\"&1", "ab1"},
    {"\"abc\"=\"ABC\"", "TRUE"},
    {"1<\"a\"", "TRUE"},
    {"\"a\"<TRUE", "TRUE"},
    {"A1<>A2", "TRUE"},
    {"A1<=A2", "TRUE"},
    {"A1>=A2", "FALSE"},
    {"50%", "0.5"},
    {"A1+B1", "#VALUE!"},
    {"B1*2", "#VALUE!"},
    {"C2+1", "13"},
    {"C2&\"x\"", "12x"},
    {"SUM(A1:A5)", "15"},
    {"SUM(A1:A5,10)", "25"},
    {"SUM(A:A)", "15"},
    {"SUM(B1:B5)", "0"},
    {"AVERAGE(A1:A5)", "3"},
    {"AVERAGE(B1:B5)", "#DIV/0!"},
    {"MIN(A1:A5,-3)", "-3"},
    {"MAX(A1:A5)", "5"},
    {"MIN(B1:B5)", "0"},
    {"COUNT(A1:C5)", "5"},
    {"COUNTA(A1:C5)", "11"},
    {"COUNTBLANK(A1:C6)", "7"},
    {"IF(A1>2,\"big\",\"small\")", "small"},
    {"IF(A1<2,\"big\")", "big"},
    {"IF(A1>2,\"big\")", "FALSE"},
    {"IF(A1,A2,A3)", "2"},
    {"AND(TRUE,A1>0)", "TRUE"},
    {"OR(FALSE,A1>5)", "FALSE"},
    {"NOT(A1)", "FALSE"},
    {"AND(A1:A5)", "TRUE"},
    {"IFERROR(1/0,\"div\")", "div"},
    {"IFERROR(5,\"div\")", "5"},
    {"ROUND(2.345,2)", "2.35"},
    {"ROUND(-2.5,0)", "-3"},
    {"ROUND(1234.5,-2)", "1200"},
    {"ROUNDUP(2.341,2)", "2.35"},
    {"ROUNDUP(-2.341,1)", "-2.4"},
    {"ROUNDDOWN(2.349,2)", "2.34"},
    {"ROUNDDOWN(-2.349,1)", "-2.3"},
    {"INT(-2.5)", "-3"},
    {"INT(2.5)", "2"},
    {"ABS(-3)", "3"},
    {"MOD(7,3)", "1"},
    {"MOD(-7,3)", "2"},
    {"MOD(7,-3)", "-2"},
    {"MOD(1,0)", "#DIV/0!"},
    {"SQRT(16)", "4"},
    {"SQRT(-1)", "#NUM!"},
    {"POWER(2,0.5)", "1.4142135623731"},
    {"POWER(0,0)", "#NUM!"},
    {"LEN(\"hello\")", "5"},
    {"LEN(B2)", "6"},
    {"LEFT(\"hello\",2)", "he"},
    {"LEFT(\"hello\")", "h"},
    {"RIGHT(\"hello\",3)", "llo"},
    {"RIGHT(\"hello\",10)", "hello"},
    {"MID(\"hello\",2,3)", "ell"},
    {"MID(\"hello\",10,3)", ""},
    {"MID(\"hello\",0,3)", "#VALUE!"},
    {"UPPER(\"abc\")", "ABC"},
    {"LOWER(\"ABC\")", "abc"},
    {"TRIM(\"  a   b  \")", "a b"},
    {"CONCATENATE(\"a\",1,TRUE)", "a1TRUE"},
    {"TEXT(1234.567,\"0.00\")", "1234.57"},
    {"TEXT(0.5,\"0%\")", "50%"},
    {"TEXT(DATE(2024,3,5),\"yyyy-mm-dd\")", "2024-03-05"},
    // (Gnumeric's values: a logical value shows its name, a text that is no
    // number its format's text section, scaling commas and empty sections.)
    {"TEXT(TRUE,\"0\")", "TRUE"},
    {"TEXT(FALSE,\"0.00\")", "FALSE"},
    {"TEXT(TRUE,\"@\")", "TRUE"},
    {"TEXT(\"x\",\"@@\")", "xx"},
    {"TEXT(\"abc\",\"0.00\")", "abc"},
    {"TEXT(\"x\",\"0\")", "x"},
    {"TEXT(\"12\",\"0.00\")", "12.00"},
    {"TEXT(-1234567,\"0.0,\")", "-1234.6"},
    {"TEXT(-1234567,\"0;;\")", ""},
    {"TEXT(45000.5,\"yyyy-mm-dd;@\")", "2023-03-15"},
    {"VALUE(\"12.5\")", "12.5"},
    {"VALUE(\"abc\")", "#VALUE!"},
    {"DATE(2024,1,31)", "2024/01/31"},
    {"DATE(2024,14,1)", "2025/02/01"},
    {"DATE(2024,3,0)", "2024/02/29"},
    {"YEAR(DATE(2024,3,5))", "2024"},
    {"MONTH(DATE(2024,3,5))", "3"},
    {"DAY(DATE(2024,3,5))", "5"},
    {"YEAR(45000)", "2023"},
    {"SUMIF(A1:A5,\">2\")", "12"},
    {"SUMIF(B1:B5,\"a*\",A1:A5)", "1"},
    {"SUMIF(A1:A5,3)", "3"},
    {"COUNTIF(A1:A5,\">=2\")", "4"},
    {"COUNTIF(B1:B5,\"*an*\")", "1"},
    {"COUNTIF(A1:A6,\"\")", "1"},
    {"COUNTIF(A1:A6,\"<>3\")", "5"},
    {"AVERAGEIF(A1:A5,\">2\")", "4"},
    {"AVERAGEIF(A1:A5,\">9\")", "#DIV/0!"},
    {"VLOOKUP(3,A1:B5,2,FALSE)", "cherry"},
    {"VLOOKUP(3.5,A1:B5,2)", "cherry"},
    {"VLOOKUP(0,A1:B5,2)", "#N/A"},
    {"VLOOKUP(\"cherry\",B1:B5,1,FALSE)", "cherry"},
    {"VLOOKUP(3,A1:B5,3,FALSE)", "#REF!"},
    {"HLOOKUP(2,D1:F2,2,FALSE)", "20"},
    {"INDEX(A1:B5,2,2)", "Banana"},
    {"INDEX(A1:A5,3)", "3"},
    {"INDEX(A1:B5,9,1)", "#REF!"},
    {"MATCH(4,A1:A5,0)", "4"},
    {"MATCH(4.5,A1:A5)", "4"},
    {"MATCH(\"b*\",B1:B5,0)", "2"},
    {"MATCH(9,A1:A5,0)", "#N/A"},
    {"ISBLANK(A6)", "TRUE"},
    {"ISBLANK(A1)", "FALSE"},
    {"ISNUMBER(A1)", "TRUE"},
    {"ISNUMBER(B1)", "FALSE"},
    {"ISTEXT(B1)", "TRUE"},
    {"ISERROR(1/0)", "TRUE"},
    {"ISERROR(1)", "FALSE"},
    {"PI()", "3.14159265358979"},
    {"FOOBAR(1)", "#NAME?"},
    {"Sheet2!A1*2", "200"},
    {"SUM(Sheet2!A1:A3)", "300"},
    {"'My Sheet'!A1+1", "8"},
    {"NoSuchName", "#NAME?"},
    {"A1:A5 A3:C3", "3"},
    {"#N/A", "#N/A"},
    {"1+#REF!", "#REF!"},
    {"VLOOKUP(3,A:B,2,FALSE)", "cherry"},
    {"MATCH(4,A:A,0)", "4"},
    {"HLOOKUP(3,1:2,2,FALSE)", "30"},
    {"COUNTIF(B:B,\"<>\")", "4"},
    {"1/0+NA()", "#DIV/0!"},
    {"NA()", "#N/A"},
    {"ISERROR(NA())", "TRUE"},
    {"SUBSTITUTE(\"banana\",\"a\",\"o\")", "bonono"},
    {"SUBSTITUTE(\"banana\",\"a\",\"o\",2)", "banona"},
    {"SUBSTITUTE(\"banana\",\"a\",\"o\",5)", "banana"},
    {"SUBSTITUTE(\"banana\",\"\",\"o\")", "banana"},
    {"SUBSTITUTE(\"abc\",\"b\",\"\")", "ac"},
    {"SUBSTITUTE(\"banana\",\"a\",\"o\",0)", "#VALUE!"},
    {"SUBSTITUTE(A1*11,1,\"x\")", "xx"},
    {"FIND(\"an\",\"banana\")", "2"},
    {"FIND(\"an\",\"banana\",3)", "4"},
    {"FIND(\"A\",\"banana\")", "#VALUE!"},
    {"FIND(\"\",\"abc\")", "1"},
    {"FIND(\"\",\"abc\",3)", "3"},
    {"FIND(\"\",\"abc\",5)", "#VALUE!"},
    {"FIND(\"ж\",\"ёжик\")", "2"},
    {"FIND(\"a\",\"banana\",0)", "#VALUE!"},
    {"FIND(\"a\",\"banana\",7)", "#VALUE!"},
    {"SEARCH(\"AN\",\"banana\")", "2"},
    {"SEARCH(\"n?n\",\"banana\")", "3"},
    {"SEARCH(\"x\",\"banana\")", "#VALUE!"},
    {"SEARCH(\"a\",\"banana\",0)", "#VALUE!"},
    {"SEARCH(\"*n\",\"banana\")", "1"},
    {"SEARCH(\"~?\",\"a?b\")", "2"},
    {"SEARCH(\"Ж\",\"ёжик\")", "2"},
    {"REPT(\"ab\",3)", "ababab"},
    {"REPT(\"ab\",0)", ""},
    {"REPT(\"ab\",-1)", "#VALUE!"},
    {"REPT(\"ab\",2.9)", "abab"},
    {"REPT(1,3)", "111"},
    {"EXACT(\"abc\",\"ABC\")", "FALSE"},
    {"EXACT(\"abc\",\"abc\")", "TRUE"},
    {"EXACT(1,\"1\")", "TRUE"},
    {"EXACT(TRUE,\"TRUE\")", "TRUE"},
    {"WEEKDAY(DATE(2024,3,5))", "3"},
    {"WEEKDAY(DATE(2024,3,5),2)", "2"},
    {"WEEKDAY(DATE(2024,3,5),3)", "1"},
    {"WEEKDAY(DATE(2024,3,10),2)", "7"},
    {"WEEKDAY(45000.9)", "4"},
    {"WEEKDAY(DATE(2024,3,5),4)", "#NUM!"},
    {"HOUR(0.75)", "18"},
    {"HOUR(45000.5)", "12"},
    {"MINUTE(0.5+7/1440)", "7"},
    {"SECOND(30/86400)", "30"},
    {"SECOND(0.4999999)", "0"},
    {"HOUR(0.99999999)", "0"},
    {"MINUTE(1/24-1/86400/3)", "0"},
    {"SECOND(45000.00001)", "1"},
    {"EOMONTH(DATE(2024,1,15),1)", "2024/02/29"},
    {"EOMONTH(DATE(2024,1,15),-13)", "2022/12/31"},
    {"EOMONTH(DATE(2024,1,15),0)", "2024/01/31"},
    {"EOMONTH(DATE(2024,1,15),1.9)", "2024/02/29"},
    {"EDATE(DATE(2024,1,31),1)", "2024/02/29"},
    {"EDATE(DATE(2024,3,31),-1)", "2024/02/29"},
    {"EDATE(DATE(2024,3,15),12)", "2025/03/15"},
    {"EDATE(DATE(2024,3,15),-1.5)", "2024/02/15"},
    {"EOMONTH(-5,0)", "#NUM!"},
    {"SUMPRODUCT(A1:A5,A1:A5)", "55"},
    {"SUMPRODUCT(D1:F1,D2:F2)", "140"},
    {"SUMPRODUCT(A1:A5)", "15"},
    {"SUMPRODUCT(A1:B5,A1:B5)", "55"},
    {"SUMPRODUCT(A1:A5,D1:F1)", "#VALUE!"},
    {"SUMPRODUCT(A1:A2,C1:C2)", "0"},
    {"SUMPRODUCT(3,4)", "12"},
    // Operators over ranges in SUMPRODUCT's arguments work cell by cell.
    {"SUMPRODUCT(A1:A3*1)", "6"},
    {"SUMPRODUCT(A1:A3*A1:A3)", "14"},
    {"SUMPRODUCT((A1:A5>2)*A1:A5)", "12"},
    {"SUMPRODUCT(--(A1:A5>2))", "3"},
    {"SUMPRODUCT(D1:F1*D2:F2)", "140"},
    {"SUMPRODUCT((D1:F1>1)*D2:F2)", "50"},
    {"SUMPRODUCT(A:A*1)", "15"},
    {"SUMPRODUCT(A:A+1)", "1048591"},
    {"SUMPRODUCT(A1:A3*D1:F1)", "36"},
    {"SUMPRODUCT(A1:A3*A1:A2)", "5"},
    {"SUMPRODUCT(A1:A3*1,D1:F1)", "#VALUE!"},
    {"SUMPRODUCT(-A1:A3)", "-6"},
    {"SUMPRODUCT(--(B1:B4=\"banana\"))", "1"},
    {"SUMPRODUCT(A1:A3*2,A1:A3)", "28"},
    {"SUMPRODUCT(A1:A5>2)", "0"},
    {"SUMPRODUCT((A1:A5>2)+0)", "3"},
    {"SUMPRODUCT(A1:A3/(A1:A3-2))", "#DIV/0!"},
    {"SUMPRODUCT(A1:A3%)", "0.06"},
    {"SUMPRODUCT(B1:B4&\"\")", "0"},
    {"SUMPRODUCT((A1:A5>1)*(A1:A5<5))", "3"},
    {"SUMPRODUCT(ABS(A1:A3-2))", "#VALUE!"},
    {"SUMPRODUCT(A1:A3*1,SUM(A1:A3*2))", "#VALUE!"},
    {"A1:A3*1", "#VALUE!"},
    {"ROW(B5)", "5"},
    {"COLUMN(C5)", "3"},
    {"COLUMN()", "8"},
    {"ROW(D2:F3)", "2"},
    {"COLUMN(D2:F3)", "4"},
    {"ROW(Sheet1!B7)", "7"},
    {"ROW(\"B7\")", "#VALUE!"},
    {"STDEVP(A1:A5)", "1.4142135623731"},
    {"STDEV.P(A1:A5)", "1.4142135623731"},
    {"STDEV.P(A1)", "0"},
    {"VAR(A1:A5)", "2.5"},
    {"VAR.S(A1:A5)", "2.5"},
    {"VAR.P(A1:A5)", "2"},
    {"VAR.S(A1)", "#DIV/0!"},
    {"VAR(A1:A5,(A1,A3))", "2.23809523809524"},
    {"IFNA(VLOOKUP(\"zz\",B1:B4,1,FALSE),\"none\")", "none"},
    {"IFNA(1/0,\"x\")", "#DIV/0!"},
    {"IFNA(5,\"x\")", "5"},
    {"XOR(TRUE,A1>0)", "FALSE"},
    {"XOR(A1:A3)", "TRUE"},
    {"XOR(A1:A2)", "FALSE"},
    {"XOR(FALSE)", "FALSE"},
    {"HOUR(-0.25)", "18"},
    // Functions of numbers, tests of values, DAYS360.
    {"SIGN(-2.5)", "-1"},
    {"EXP(1)", "2.71828182845905"},
    {"LN(10)", "2.30258509299405"},
    {"LN(0)", "#NUM!"},
    {"LOG10(1000)", "3"},
    {"LOG(8,2)", "3"},
    {"LOG(100)", "2"},
    {"LOG(8,1)", "#NUM!"},
    {"LOG(-1)", "#NUM!"},
    {"SIN(1)", "0.841470984807897"},
    {"COS(1)", "0.54030230586814"},
    {"TAN(1)", "1.5574077246549"},
    {"ASIN(0.5)", "0.523598775598299"},
    {"ASIN(2)", "#NUM!"},
    {"ACOS(-1)", "3.14159265358979"},
    {"ATAN(1)", "0.785398163397448"},
    {"ATAN2(1,1)", "0.785398163397448"},
    {"ATAN2(0,0)", "#DIV/0!"},
    {"ATAN2(-1,0)", "3.14159265358979"},
    {"SINH(1)", "1.1752011936438"},
    {"COSH(1)", "1.54308063481524"},
    {"TANH(0.5)", "0.46211715726001"},
    {"ASINH(1)", "0.881373587019543"},
    {"ACOSH(0.5)", "#NUM!"},
    {"ATANH(1)", "#NUM!"},
    {"ATANH(0.5)", "0.549306144334055"},
    {"RADIANS(180)", "3.14159265358979"},
    {"DEGREES(PI())", "180"},
    {"TRUNC(-2.789)", "-2"},
    {"TRUNC(2.789,2)", "2.78"},
    {"TRUNC(1234.5,-2)", "1200"},
    {"FACT(5)", "120"},
    {"FACT(5.9)", "597.49412815731"},
    {"FACT(-1)", "#NUM!"},
    {"EVEN(1.5)", "2"},
    {"EVEN(-1.5)", "-2"},
    {"EVEN(2)", "2"},
    {"ODD(1.5)", "3"},
    {"ODD(-2)", "-3"},
    {"ODD(0)", "1"},
    {"COMBIN(5,2)", "10"},
    {"COMBIN(2,5)", "#NUM!"},
    {"PRODUCT(A1:A5)", "120"},
    {"PRODUCT(A1:A3,2)", "12"},
    {"PRODUCT(B1:B4)", "0"},
    {"SUMSQ(A1:A3,2)", "18"},
    {"ISNA(VLOOKUP(\"zz\",B1:B4,1,FALSE))", "TRUE"},
    {"ISNA(1/0)", "FALSE"},
    {"ISERR(1/0)", "TRUE"},
    {"ISERR(VLOOKUP(\"zz\",B1:B4,1,FALSE))", "FALSE"},
    {"ISLOGICAL(C1)", "TRUE"},
    {"ISLOGICAL(1)", "FALSE"},
    {"ISNONTEXT(B1)", "FALSE"},
    {"ISNONTEXT(A1)", "TRUE"},
    {"ISNONTEXT(Z99)", "TRUE"},
    {"ISREF(A1)", "TRUE"},
    {"ISREF(1)", "FALSE"},
    {"N(A1)", "1"},
    {"N(C1)", "1"},
    {"N(B1)", "0"},
    {"T(B1)", "apple"},
    {"T(A1)", ""},
    {"ERROR.TYPE(1/0)", "2"},
    {"ERROR.TYPE(1)", "#N/A"},
    {"ERROR.TYPE(VLOOKUP(\"zz\",B1:B4,1,FALSE))", "7"},
    {"DAYS360(DATE(2024,1,30),DATE(2024,4,8))", "68"},
    {"DAYS360(DATE(2024,1,31),DATE(2024,3,31))", "60"},
    {"DAYS360(DATE(2024,1,30),DATE(2024,3,31))", "60"},
    {"DAYS360(DATE(2024,2,29),DATE(2024,3,31))", "31"},
    {"DAYS360(DATE(2023,2,28),DATE(2024,2,29))", "360"},
    {"DAYS360(DATE(2024,2,29),DATE(2025,2,28))", "360"},
    {"DAYS360(DATE(2024,1,31),DATE(2024,3,31),TRUE)", "60"},
    {"DAYS360(DATE(2024,3,31),DATE(2024,1,1))", "-90"},
    {"DAYS360(DATE(2024,2,29),DATE(2024,2,29))", "0"},
    {"DAYS360(DATE(2024,1,15),DATE(2024,3,31))", "76"},
    {"N(\"7\")", "7"},
    {"AVERAGEA(A1:C2)", "0.666666666666667"},
    {"AVERAGEA(B1:B4)", "0"},
    {"AVERAGEA(A1:A5,TRUE)", "2.66666666666667"},
    {"AVERAGEA(A1,\"3\")", "0.5"},
    {"AVERAGEA(Z1:Z3)", "#DIV/0!"},
    {"MAXA(B1:B4)", "0"},
    {"MAXA(A1:C2)", "2"},
    {"MINA(A1:C2)", "0"},
    {"MINA(A2:A5,C1)", "1"},
    {"MAXA(\"7\",1)", "1"},
    {"_xlfn.MAXIFS(A1:A5,A1:A5,\"<4\")", "3"},
    {"MINIFS(A1:A5,A1:A5,\">2\")", "3"},
    {"MAXIFS(A1:A5,B1:B5,\"zz\")", "#DIV/0!"},
    {"MINIFS(A1:A5,B1:B5,\"<>apple\")", "2"},
    // Texts given as they are: passed over by the list functions and AND.
    {"SUM(\"TRUE\",1)", "1"},
    {"MAX(\"TRUE\",0)", "0"},
    {"AND(\"TRUE\")", "#VALUE!"},
    {"AND(\"x\",TRUE)", "TRUE"},
    {"OR(\"x\",FALSE)", "FALSE"},
    {"AND(\"FALSE\",TRUE)", "TRUE"},
    {"XOR(\"TRUE\",TRUE)", "TRUE"},
    {"AND(B1)", "#VALUE!"},
    {"AND(B1,TRUE)", "TRUE"},
    // Texts read as numbers: signs apart or at the end, whole numbers and
    // fractions, a month and day of this year.
    {"\"- 5\"+0", "-5"},
    {"\"+ 5\"+0", "5"},
    {"\"5-\"+0", "-5"},
    {"\"5+\"+0", "5"},
    {"\" 5 -\"+0", "-5"},
    {"\"$5-\"+0", "-5"},
    {"\"-5-\"+0", "#VALUE!"},
    {"\"(5)-\"+0", "#VALUE!"},
    {"\"1e3-\"+0", "#VALUE!"},
    {"\"- 5%\"+0", "-0.05"},
    {"\"1 1/2\"+0", "1.5"},
    {"\"2 3/4\"+0", "2.75"},
    {"\"-1 1/2\"+0", "-1.5"},
    {"\"1 3/2\"+0", "2.5"},
    {"\"0 1/2\"+0", "0.5"},
    {"\"1 1/0\"+0", "#VALUE!"},
    {"\"13/2\"+0", "#VALUE!"},
    {"\"1/0\"+0", "#VALUE!"},
    {"\"1/2/2024\"+0", "45293"},
    {"\"3/4\"+0=DATE(YEAR(TODAY()),3,4)", "TRUE"},
    {"\"٣\"+0", "3"},
    {"\"１２\"+0", "12"},
    {"\"१२\"+0", "12"},
    {"\"１２.5\"+0", "12.5"},
    {"\"-٣\"+0", "-3"},
    {"\"۴\"+0", "4"},
    {"\"๓\"+0", "3"},
    {"\"٣\"&\"\"", "٣"},
    // Functions of lists of numbers, steps.
    {"GEOMEAN(A1:A5)", "2.60517108469735"},
    {"GEOMEAN(A1:A5,0)", "#NUM!"},
    {"HARMEAN(A1:A5)", "2.18978102189781"},
    {"DEVSQ(A1:A5)", "10"},
    {"DEVSQ(B1:B4)", "0"},
    {"AVEDEV(A1:A5,10)", "2.22222222222222"},
    {"MODE(A1:A5,3,2,2,3)", "2"},
    {"MODE(A1:A5)", "#N/A"},
    {"KURT(A1:A5,9)", "1.66875"},
    {"KURT(A1:A3)", "#DIV/0!"},
    {"SKEW(A1:A5,9)", "1.1932426932523"},
    {"SKEW(A1:A2)", "#DIV/0!"},
    {"PERCENTILE(A1:A5,0.3)", "2.2"},
    {"PERCENTILE(A1:A5,1.2)", "#NUM!"},
    {"PERCENTILE(D1:F2,0.5)", "6.5"},
    {"QUARTILE(A1:A5,1)", "2"},
    {"QUARTILE(A1:A5,3.7)", "4"},
    {"QUARTILE(A1:A5,5)", "#NUM!"},
    {"PERMUT(5,2)", "20"},
    {"PERMUT(2,5)", "#NUM!"},
    {"CEILING(2.3,1)", "3"},
    {"CEILING(-2.3,-1)", "-3"},
    {"CEILING(-2.3,1)", "#NUM!"},
    {"CEILING(2.3,-1)", "#NUM!"},
    {"CEILING(2.3,0)", "0"},
    {"CEILING(7,2.5)", "7.5"},
    {"FLOOR(2.7,1)", "2"},
    {"FLOOR(-2.7,-1)", "-2"},
    {"FLOOR(-2.7,1)", "#NUM!"},
    {"FLOOR(2.7,-1)", "#NUM!"},
    {"FLOOR(2.7,0)", "#DIV/0!"},
    {"FLOOR(7,2.5)", "5"},
    {"CEILING(2.3)", "3"},
    {"FLOOR(0.3,0.1)", "0.3"},
    {"CEILING(0.3,0.1)", "0.3"},
    {"MINUTE(-0.3)", "48"},
    {"CHOOSE(2,\"a\",\"b\",\"c\")", "b"},
    {"CHOOSE(4,\"a\",\"b\",\"c\")", "#VALUE!"},
    {"CHOOSE(0,\"a\",\"b\")", "#VALUE!"},
    {"SUM(CHOOSE(2,A1:A2,A3:A5))", "12"},
    {"CHOOSE(2.7,\"a\",\"b\",\"c\")", "b"},
    {"LARGE(A1:A5,2)", "4"},
    {"SMALL(A1:A5,2)", "2"},
    {"LARGE(A1:A5,6)", "#NUM!"},
    {"SMALL(A1:A5,0)", "#NUM!"},
    {"LARGE(A1:C5,1)", "5"},
    {"SMALL(A1:A5,1.5)", "2"},
    {"MEDIAN(A1:A5)", "3"},
    {"MEDIAN(A1:A4)", "2.5"},
    {"MEDIAN(B1:B4)", "#NUM!"},
    {"MEDIAN(3,1,2,10)", "2.5"},
    {"SUMIFS(A1:A5,A1:A5,\">1\",B1:B5,\"<>date\")", "10"},
    {"COUNTIFS(A1:A5,\">1\",A1:A5,\"<5\")", "3"},
    {"COUNTIFS(B1:B5,\"*a*\")", "3"},
    {"AVERAGEIFS(A1:A5,A1:A5,\">2\")", "4"},
    {"AVERAGEIFS(A1:A5,A1:A5,\">9\")", "#DIV/0!"},
    {"SUMIFS(A1:A5,A1:A3,\">1\")", "#VALUE!"},
    {"COUNTIFS(A1:A6,\"\")", "1"},
    {"SUMIFS(D2:F2,D1:F1,\">=2\")", "50"},
    {"STDEV(A1:A5)", "1.58113883008419"},
    {"STDEV(1)", "#DIV/0!"},
    {"STDEV(1,2,3)", "1"},
    {"STDEV(B1:B4)", "#DIV/0!"},
    {"_xlfn.STDEV.S(A1:A5)", "1.58113883008419"},
    {"_xlfn.CONCAT(\"a\",A1:A2,TRUE)", "a12TRUE"},
    {"_xlfn.CONCAT(B1:C2)", "appleTRUEBanana12"},
    {"_xlfn.TEXTJOIN(\"-\",TRUE,\"a\",\"\",\"b\")", "a-b"},
    {"_xlfn.TEXTJOIN(\"-\",FALSE,\"a\",\"\",\"b\")", "a--b"},
    {"_xlfn.TEXTJOIN(\",\",TRUE,B1:B5)", "apple,Banana,cherry,date"},
    {"_xlfn.TEXTJOIN(\",\",FALSE,A4:A6)", "4,5,"},
    {"WEEKDAY(DATE(2024,3,5),11)", "2"},
    {"WEEKDAY(DATE(2024,3,5),12)", "1"},
    {"WEEKDAY(DATE(2024,3,5),13)", "7"},
    {"WEEKDAY(DATE(2024,3,5),16)", "4"},
    {"WEEKDAY(DATE(2024,3,5),17)", "3"},
    {"_xlfn.TEXTJOIN(\"\",FALSE,A1:C3)", "1appleTRUE2Banana123cherry"},
    {"_xlfn.TEXTJOIN(\"\",TRUE,A:A)", "12345"},
    {"_xlfn.TEXTJOIN(\",\",FALSE,A1:A2,B4:B5)", "1,2,date,"},
    {"_xlfn.TEXTJOIN(\"-\",FALSE,A5:B7)", "5-----"},
    {"SUMPRODUCT(A:A,A:A)", "55"},
    {"COUNTIFS(A:A,\">2\",B:B,\"<>cherry\")", "2"},
    {"COUNTIFS(A:A,\"\",B:B,\"\")", "1048571"},
    {"LEN(REPT(\"ab\",16383))", "32766"},
    {"_xlfn.CONCAT(A:A)", "12345"},
    {"_xlfn.IFS(A1>2,\"x\",A1<2,\"y\")", "y"},
    {"_xlfn.IFS(A1=1,B1)", "apple"},
    {"_xlfn.IFS(1/0,1)", "#DIV/0!"},
    // Later functions under the names the files give them (Gnumeric's ODS:
    // "COM.MICROSOFT.", XLSX: "_xlfn.") and under their own.
    {"COM.MICROSOFT.CONCAT(1.5,TRUE,\"x\")", "1.5TRUEx"},
    {"CONCAT(\"a\",B1)", "aapple"},
    {"TEXTJOIN(\"+\",TRUE,A1:A3)", "1+2+3"},
};

// The cell's value against Gnumeric's text of it: numbers to 14 digits,
// dates by their day, the rest as texts.
void ExpectCalculated(const TsWorksheet& ASheet, LongWord ARow, LongWord ACol, const std::string& AExpected,
                      const std::string& AWhat) {
  const TCell* cell = ASheet.FindCell(ARow, ACol);
  ASSERT_NE(cell, nullptr) << AWhat;
  Double number;
  int y, m, d;
  if (cell->ContentType == cctUTF8String) {
    EXPECT_EQ(cell->UTF8StringValue, AExpected) << AWhat;
  } else if (AExpected.size() == 10 && std::sscanf(AExpected.c_str(), "%d/%d/%d", &y, &m, &d) == 3) {
    EXPECT_EQ(cell->ContentType, cctDateTime) << AWhat;
    EXPECT_EQ(cell->DateTimeValue, EncodeDate(Word(y), Word(m), Word(d))) << AWhat;
  } else if (fpsheet_io::ParseNumber(AExpected, number) ||
             (AExpected[0] == '-' && fpsheet_io::ParseNumber(AExpected.substr(1), number) &&
              (number = -number, true))) {
    ASSERT_EQ(cell->ContentType, cctNumber) << AWhat << " gives " << TsWorksheet::ReadAsUTF8Text(*cell, nullptr);
    EXPECT_NEAR(cell->NumberValue, number, std::fabs(number) * 1e-14) << AWhat;
  } else {
    EXPECT_EQ(TsWorksheet::ReadAsUTF8Text(*cell, nullptr), AExpected) << AWhat;
  }
}

TEST(SheetCalc, FormulasCalculateAsGnumericDoes) {
  TsWorkbook book;
  FillCalcData(book);
  TsWorksheet* s = book.GetFirstWorksheet();
  for (std::size_t i = 0; i < std::size(kCases); ++i) s->WriteFormula(LongWord(i), 7, kCases[i].Formula);
  book.CalcFormulas();
  for (std::size_t i = 0; i < std::size(kCases); ++i)
    ExpectCalculated(*s, LongWord(i), 7, kCases[i].Gnumeric, kCases[i].Formula);
  // The cells keep their formulas.
  EXPECT_EQ(s->FindCell(0, 7)->FormulaValue, "1+2*3");
}

// A function in SUMPRODUCT's arguments takes a range's cell in the
// formula's row, as outside it; only the operators work cell by cell
// (Gnumeric's values).
TEST(SheetCalc, FunctionsInSumProductTakeTheirRowsCell) {
  TsWorkbook book;
  TsWorksheet* s = book.AddWorksheet("S");
  const char* const kCases[][2] = {
      {"SUMPRODUCT(ABS(A1:A3-2))", "1"},
      {"SUMPRODUCT(IF(A1:A3>1,1,0))", "1"},
      {"SUMPRODUCT(SUM(A1:A3*2))", "6"},
  };
  for (LongWord r = 0; r < 3; ++r) {
    s->WriteNumber(r, 0, r + 1);
    s->WriteFormula(r, 7, kCases[r][0]);
  }
  book.CalcFormulas();
  for (LongWord r = 0; r < 3; ++r) ExpectCalculated(*s, r, 7, kCases[r][1], kCases[r][0]);
}

// An array too large to hold leaves the formula's value as it was.
TEST(SheetCalc, HugeArraysKeepTheirValues) {
  TsWorkbook book;
  TsWorksheet* s = book.AddWorksheet("S");
  s->WriteNumber(299, 0, 1);
  s->WriteFormula(0, 1, "SUMPRODUCT(A:A*1:1)");
  s->WriteNumber(0, 1, 42);  // the value a file stored
  s->FindCell(0, 1)->FormulaValue = "SUMPRODUCT(A:A*1:1)";
  s->WriteFormula(1, 1, "SUMPRODUCT(A:A*1)");
  book.CalcFormulas();
  EXPECT_EQ(TsWorksheet::ReadAsUTF8Text(*s->FindCell(0, 1), nullptr), "42");
  ExpectCalculated(*s, 1, 1, "1", "SUMPRODUCT(A:A*1)");
}

// Sheet names are matched without the case of their letters, in
// references and in INDIRECT's texts (Gnumeric's values).
TEST(SheetCalc, SheetNamesMatchWithoutCase) {
  TsWorkbook book;
  TsWorksheet* main = book.AddWorksheet("Main");
  TsWorksheet* list = book.AddWorksheet("Лист 1");
  main->WriteNumber(0, 0, 21);
  list->WriteNumber(1, 1, 20);
  const char* const kCases[][2] = {
      {"'лист 1'!B2", "20"},           {"'ЛИСТ 1'!B2+1", "21"}, {"INDIRECT(\"'лист 1'!B2\")", "20"},
      {"INDIRECT(\"main!A1\")", "21"}, {"MAIN!A1+1", "22"},     {"SUM(main!A1:A2)", "21"},
      {"'Лист 2'!B2", "#REF!"},
  };
  for (std::size_t i = 0; i < std::size(kCases); ++i) list->WriteFormula(LongWord(i + 5), 0, kCases[i][0]);
  book.CalcFormulas();
  for (std::size_t i = 0; i < std::size(kCases); ++i)
    ExpectCalculated(*list, LongWord(i + 5), 0, kCases[i][1], kCases[i][0]);
}

// TODAY and NOW are the clock's, as dates.
TEST(SheetCalc, TodayAndNowAreTheClocks) {
  TsWorkbook book;
  TsWorksheet* s = book.AddWorksheet("S");
  s->WriteFormula(0, 0, "TODAY()");
  s->WriteFormula(1, 0, "NOW()-TODAY()");
  const TDateTime before = Now();
  book.CalcFormulas();
  const TCell* today = s->FindCell(0, 0);
  EXPECT_EQ(today->ContentType, cctDateTime);
  EXPECT_EQ(today->DateTimeValue, std::floor(before));
  EXPECT_GE(s->FindCell(1, 0)->NumberValue, 0);
  EXPECT_LT(s->FindCell(1, 0)->NumberValue, 1);
}

// A formula reading the cells it depends on in any order; circles give
// #REF! (not a hang); chains longer than the stack are calculated; a name
// no program knows is #NAME?, a function the calculator does not take
// leaves the value the file stored.
TEST(SheetCalc, OrderCirclesChainsAndNames) {
  TsWorkbook book;
  TsWorksheet* s = book.AddWorksheet("S");
  s->WriteFormula(0, 0, "B1*2");  // before the cells it reads
  s->WriteFormula(0, 1, "C1+1");
  s->WriteNumber(0, 2, 4);
  s->WriteFormula(1, 0, "B2+1");  // a circle of two
  s->WriteFormula(1, 1, "A2+1");
  s->WriteFormula(1, 2, "C2");  // of one
  s->WriteFormula(1, 3, "SUM(A2:C2)+1");
  const LongWord n = 5000;
  // Two chains, one that reads down, one that reads up.
  s->WriteNumber(10, 0, 1);
  for (LongWord r = 11; r < 10 + n; ++r) s->WriteFormula(r, 0, "A" + std::to_string(r) + "+1");
  for (LongWord r = 10; r < 9 + n; ++r) s->WriteFormula(r, 1, "B" + std::to_string(r + 2) + "+1");
  s->WriteNumber(9 + n, 1, 1);
  s->WriteFormula(2, 0, "FOOBAR(1)+1");
  s->WriteFormula(2, 1, "_xlfn.FILTERXML(B1,B2)");
  s->FindCell(2, 1)->ContentType = cctUTF8String;  // the value a file stored
  s->FindCell(2, 1)->UTF8StringValue = "cb";
  s->WriteFormula(2, 2, "LEN(B3)");
  book.CalcFormulas();
  EXPECT_EQ(s->FindCell(0, 0)->NumberValue, 10);
  for (LongWord c : {0u, 1u, 2u, 3u}) {
    EXPECT_EQ(s->FindCell(1, c)->ContentType, cctError) << c;
    EXPECT_EQ(s->FindCell(1, c)->ErrorValue, errIllegalRef) << c;
  }
  EXPECT_EQ(s->FindCell(9 + n, 0)->NumberValue, n);
  EXPECT_EQ(s->FindCell(10, 1)->NumberValue, n);
  EXPECT_EQ(s->FindCell(2, 0)->ErrorValue, errWrongName);
  EXPECT_EQ(s->FindCell(2, 1)->UTF8StringValue, "cb");
  EXPECT_EQ(s->FindCell(2, 2)->NumberValue, 2);
}

// The functions a program knows that are not calculated here keep the
// value the file stored, whichever name the file gives them; a name no
// program knows is #NAME?; IFS with no condition met is #N/A, as Excel
// documents it (Gnumeric gives #VALUE!).
TEST(SheetCalc, KnownFunctionsKeepTheirValues) {
  struct TCase {
    const char* Formula;
    bool Kept;
    const char* ReadBack = nullptr;  // from an XLSX file (none: the formula)
  };
  const TCase cases[] = {
      {"_xlfn.FILTERXML(\"<a/>\",\"a\")", true, "FILTERXML(\"<a/>\",\"a\")"},
      {"COM.MICROSOFT.FILTERXML(\"<a/>\",\"a\")", true},
      {"ORG.OPENOFFICE.WEEKS(1,2,3)", true},
      {"_xlfn._xlws.SORT(A1:A2)", true, "SORT(A1:A2)"},
      {"_xlfn.ANYTHINGLATER(1)", true},
      {"IMAGE(\"http://x/\")", true},
      {"WEBSERVICE(\"http://x/\")", true},
      {"FOOBAR(1)", false},
      {"COM.FOOBAR(1)", false},
  };
  TsWorkbook book;
  TsWorksheet* s = book.AddWorksheet("S");
  s->WriteNumber(0, 0, 1);
  s->WriteNumber(1, 0, 2);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    s->WriteFormula(LongWord(i), 1, cases[i].Formula);
    s->WriteNumber(LongWord(i), 1, 42);  // the value a file stored
    s->FindCell(LongWord(i), 1)->FormulaValue = cases[i].Formula;
  }
  s->WriteFormula(20, 0, "_xlfn.IFS(FALSE,1)");
  book.CalcFormulas();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const TCell* cell = s->FindCell(LongWord(i), 1);
    if (cases[i].Kept) {
      EXPECT_EQ(cell->ContentType, cctNumber) << cases[i].Formula;
      EXPECT_EQ(cell->NumberValue, 42) << cases[i].Formula;
    } else {
      EXPECT_EQ(cell->ContentType, cctError) << cases[i].Formula;
      EXPECT_EQ(cell->ErrorValue, errWrongName) << cases[i].Formula;
    }
  }
  EXPECT_EQ(s->FindCell(20, 0)->ErrorValue, errArgError);

  // Through an XLSX file read and saved under boAutoCalc.
  TsWorkbookSource source(nullptr);
  source.Options = {};
  source.Options.Include(boAutoCalc);
  auto* loaded = new TsWorkbook();
  loaded->ReadFromBytes(book.WriteToBytes(sfOOXML), sfOOXML);
  source.LoadFromWorkbook(loaded);
  TsWorkbook saved;
  saved.ReadFromBytes(loaded->WriteToBytes(sfOOXML), sfOOXML);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const TCell* cell = saved.GetFirstWorksheet()->FindCell(LongWord(i), 1);
    ASSERT_NE(cell, nullptr) << cases[i].Formula;
    EXPECT_EQ(cell->FormulaValue, cases[i].ReadBack ? cases[i].ReadBack : cases[i].Formula);
    EXPECT_EQ(TsWorksheet::ReadAsUTF8Text(*cell, nullptr), cases[i].Kept ? "42" : "#NAME?") << cases[i].Formula;
  }
}

// A text longer than a cell holds (32 767 characters) is #VALUE!, as in
// Excel (Gnumeric gives the whole text); whole rows and columns of empty
// cells are passed over at once.
TEST(SheetCalc, LongTextsAreRefused) {
  TsWorkbook book;
  book.AddWorksheet("S")->WriteNumber(0, 0, 1);
  TsWorksheet* t = book.AddWorksheet("T");
  const char* formulas[] = {
      "REPT(\"ab\",16384)",
      "TEXTJOIN(\",\",FALSE,S!A:A)",
      "CONCAT(REPT(\"я\",32767),\"x\")",
      "SUBSTITUTE(REPT(\"a\",30000),\"a\",\"bb\")",
      "LEN(CONCAT(REPT(\"я\",32767),\"\"))",
      "TEXTJOIN(\"\",FALSE,S!A:XFD)&\"|\"&TEXTJOIN(\"\",FALSE,S!C:XFD)",
  };
  for (LongWord r = 0; r < std::size(formulas); ++r) t->WriteFormula(r, 0, formulas[r]);
  book.CalcFormulas();
  for (LongWord r = 0; r < 4; ++r) EXPECT_EQ(t->FindCell(r, 0)->ErrorValue, errWrongType) << formulas[r];
  EXPECT_EQ(t->FindCell(4, 0)->NumberValue, 32767);
  EXPECT_EQ(t->FindCell(5, 0)->UTF8StringValue, "1|");
}

// A workbook source's options: boAutoCalc calculates what it takes and,
// after a write, before a value is read; boCalcBeforeSaving before the
// file is written; without them the values stay as they were.
TEST(SheetCalc, SourceOptionsCalculate) {
  for (const bool autoCalc : {false, true})
    for (const bool beforeSaving : {false, true}) {
      SCOPED_TRACE(std::to_string(autoCalc) + std::to_string(beforeSaving));
      TsWorkbookSource source(nullptr);
      source.Options = {};
      if (autoCalc) source.Options.Include(boAutoCalc);
      if (beforeSaving) source.Options.Include(boCalcBeforeSaving);
      auto* book = new TsWorkbook();
      TsWorksheet* s = book->AddWorksheet("S");
      s->WriteNumber(0, 0, 2);
      s->WriteFormula(0, 1, "A1*10");
      source.LoadFromWorkbook(book);
      const Double taken = s->ReadAsNumber(0, 1);
      if (autoCalc)
        EXPECT_EQ(taken, 20);
      else
        EXPECT_TRUE(std::isnan(taken)) << taken;
      s->WriteNumber(0, 0, 3);
      EXPECT_EQ(s->ReadAsUTF8Text(0, 1), autoCalc ? "30" : "");
      TsWorkbook back;
      back.ReadFromBytes(book->WriteToBytes(sfOOXML), sfOOXML);
      const TCell* saved = back.GetFirstWorksheet()->FindCell(0, 1);
      ASSERT_NE(saved, nullptr);
      EXPECT_EQ(saved->FormulaValue, "A1*10");
      if (autoCalc || beforeSaving) {
        EXPECT_EQ(saved->ContentType, cctNumber);
        EXPECT_EQ(saved->NumberValue, 30);
      } else {
        EXPECT_NE(saved->ContentType, cctNumber);
      }
    }
}

// Rows and columns that come and go move the references to them, as
// Excel and Gnumeric move them, in every worksheet's formulas; the values
// (Gnumeric's ssconvert --recalc of an XLSX with the moved formulas over
// the moved data) follow.  Data of "Sheet1": A1:A5 1..5, B1:B5 10..50, C1
// 100; "Other"!A1 1000.  The formula is in "Sheet1"!H1, or "Other"!A2.
enum TMoveOp { moInsRow, moDelRow, moInsCol, moDelCol, moInsRowOther };
struct TMoveCase {
  TMoveOp Op;  // at row 3 or column B (index 2 and 1)
  bool InOther;
  const char* Formula;
  const char* Moved;
  const char* Value;
};
const TMoveCase kMoveCases[] = {
    {moInsRow, false, "$A$2*10", "$A$2*10", "20"},
    {moInsRow, false, "A3*10", "A4*10", "30"},
    {moInsRow, false, "$A$5+B5", "$A$6+B6", "55"},
    {moInsRow, false, "A$3+$A3", "A$4+$A4", "6"},
    {moInsRow, false, "SUM(A1:A5)", "SUM(A1:A6)", "15"},
    {moInsRow, false, "SUM(A3:A5)", "SUM(A4:A6)", "12"},
    {moInsRow, false, "SUM(A1:A2)", "SUM(A1:A2)", "3"},
    {moInsRow, false, "sum( A1:A2 )", "sum( A1:A2 )", "3"},  // unmoved: kept as written
    {moInsRow, false, "SUM(A:A)", "SUM(A:A)", "15"},
    {moInsRow, false, "SUM(3:3)", "SUM(4:4)", "33"},
    {moInsRow, false, "SUM(2:3)", "SUM(2:4)", "55"},
    {moInsRow, false, "Sheet1!A3+IF(A3>2,\"x\",\"y\")", "Sheet1!A4+IF(A4>2,\"x\",\"y\")", "#VALUE!"},
    {moInsRow, false, "IFERROR(A5/0,A3)&\"ü\"", "IFERROR(A6/0,A4)&\"ü\"", "3ü"},
    {moInsRow, false, "SUM(A1:A5 A3:B3)", "SUM(A1:A6 A4:B4)", "3"},
    {moInsRow, true, "Sheet1!A3*2", "Sheet1!A4*2", "6"},
    {moInsRow, true, "SUM(Sheet1!A1:A5)+A1", "SUM(Sheet1!A1:A6)+A1", "1015"},
    {moInsRow, true, "A3+1", "A3+1", "1"},  // the other worksheet's own cells stay
    {moInsRowOther, false, "A3*10", "A3*10", "30"},
    {moInsRowOther, false, "Other!A1+A3", "Other!A1+A3", "1003"},
    {moInsRowOther, true, "A1+Sheet1!A3", "A1+Sheet1!A3", "1003"},
    {moDelRow, false, "A3*10", "#REF!*10", "#REF!"},
    {moDelRow, false, "A4*10", "A3*10", "40"},
    {moDelRow, false, "$A$2*10", "$A$2*10", "20"},
    {moDelRow, false, "SUM(A1:A5)", "SUM(A1:A4)", "12"},
    {moDelRow, false, "SUM(A3:A5)", "SUM(A3:A4)", "9"},
    {moDelRow, false, "SUM(A1:A3)", "SUM(A1:A2)", "3"},
    {moDelRow, false, "SUM(A3:A3)", "SUM(#REF!)", "#REF!"},
    {moDelRow, false, "SUM(A:A)", "SUM(A:A)", "12"},
    {moDelRow, false, "SUM(3:3)", "SUM(#REF!)", "#REF!"},
    {moDelRow, false, "SUM(2:4)", "SUM(2:3)", "66"},
    {moDelRow, true, "Sheet1!$A$5", "Sheet1!$A$4", "5"},
    {moDelRow, true, "Sheet1!A3", "#REF!", "#REF!"},
    {moInsCol, false, "A1+B1", "A1+C1", "11"},
    {moInsCol, false, "SUM(A1:C1)", "SUM(A1:D1)", "111"},
    {moInsCol, false, "SUM(B:B)", "SUM(C:C)", "150"},
    {moInsCol, false, "SUM($A:$B)", "SUM($A:$C)", "165"},
    {moInsCol, false, "SUM(2:2)", "SUM(2:2)", "22"},
    {moInsCol, true, "Sheet1!$C$1", "Sheet1!$D$1", "100"},
    {moDelCol, false, "A1+B1", "A1+#REF!", "#REF!"},
    {moDelCol, false, "A1+C1", "A1+B1", "101"},
    {moDelCol, false, "SUM(A1:C1)", "SUM(A1:B1)", "101"},
    {moDelCol, false, "SUM(A:C)", "SUM(A:B)", "115"},
    {moDelCol, false, "SUM(B:B)", "SUM(#REF!)", "#REF!"},
    {moDelCol, true, "SUM(Sheet1!B1:C5)", "SUM(Sheet1!B1:B5)", "100"},
};

TEST(SheetCalc, InsertedAndDeletedRowsMoveReferences) {
  for (const TMoveCase& c : kMoveCases) {
    SCOPED_TRACE(std::to_string(int(c.Op)) + " " + c.Formula);
    TsWorkbook book;
    TsWorksheet* s = book.AddWorksheet("Sheet1");
    TsWorksheet* o = book.AddWorksheet("Other");
    for (LongWord r = 0; r < 5; ++r) {
      s->WriteNumber(r, 0, r + 1.0);
      s->WriteNumber(r, 1, (r + 1) * 10.0);
    }
    s->WriteNumber(0, 2, 100);
    o->WriteNumber(0, 0, 1000);
    TsWorksheet* at = c.InOther ? o : s;
    const LongWord row = c.InOther ? 1 : 0;
    LongWord col = c.InOther ? 0 : 7;
    at->WriteFormula(row, col, c.Formula);
    book.CalcFormulas();
    switch (c.Op) {
      case moInsRow: s->InsertRow(2); break;
      case moDelRow: s->DeleteRow(2); break;
      case moInsCol: s->InsertCol(1); break;
      case moDelCol: s->DeleteCol(1); break;
      case moInsRowOther: o->InsertRow(2); break;
    }
    if (!c.InOther && c.Op == moInsCol) ++col;
    if (!c.InOther && c.Op == moDelCol) --col;
    const TCell* cell = at->FindCell(row, col);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->FormulaValue, c.Moved);
    book.CalcFormulas();
    EXPECT_EQ(TsWorksheet::ReadAsUTF8Text(*cell, nullptr), c.Value);
  }
}

// With a source calculating, the values follow a row that goes or comes
// at once, and a file keeps the moved formula.
TEST(SheetCalc, MovedReferencesRecalculate) {
  TsWorkbookSource source(nullptr);
  auto* book = new TsWorkbook();
  TsWorksheet* s = book->AddWorksheet("S");
  for (LongWord r = 0; r < 3; ++r) s->WriteNumber(r, 0, r + 1.0);
  s->WriteFormula(3, 2, "SUM(A1:A3)");
  s->WriteFormula(4, 2, "$A$2*10");
  source.LoadFromWorkbook(book);
  EXPECT_EQ(s->ReadAsUTF8Text(3, 2), "6");
  s->DeleteRow(0);
  EXPECT_EQ(s->FindCell(2, 2)->FormulaValue, "SUM(A1:A2)");
  EXPECT_EQ(s->ReadAsUTF8Text(2, 2), "5");
  EXPECT_EQ(s->FindCell(3, 2)->FormulaValue, "$A$1*10");
  EXPECT_EQ(s->ReadAsUTF8Text(3, 2), "20");
  s->InsertRow(0);
  EXPECT_EQ(s->FindCell(3, 2)->FormulaValue, "SUM(A2:A3)");
  EXPECT_EQ(s->FindCell(4, 2)->FormulaValue, "$A$2*10");
  EXPECT_EQ(s->ReadAsUTF8Text(3, 2), "5");
  // Whatever else a formula holds reads back as it was: unions (which the
  // calculator does not take), functions called through names, names no
  // workbook defines, arrays of constants, missing arguments, operators.
  const char* const kKept[][2] = {
      {"COUNT((A1:A3,B4:B5))", "COUNT((A1:A4,B5:B6))"},
      {"eomonth(A3,0)+IFERROR(A3,-1)", "EOMONTH(A4,0)+IFERROR(A4,-1)"},
      {"Price*A3+SUM({1,2;3,\"x\"})", "Price*A4+SUM({1,2;3,\"x\"})"},
      {"IF(A3,,\"a\"\"b\")&-A3%", "IF(A4,,\"a\"\"b\")&-A4%"},
      {"'My Sheet'!A3+'S'!B3:C4", "'My Sheet'!A3+S!B4:C5"},
  };
  for (LongWord k = 0; k < std::size(kKept); ++k) s->WriteFormula(6 + k, 4, kKept[k][0]);
  s->InsertRow(2);
  for (LongWord k = 0; k < std::size(kKept); ++k) EXPECT_EQ(s->FindCell(7 + k, 4)->FormulaValue, kKept[k][1]);
  TsWorkbook back;
  back.ReadFromBytes(book->WriteToBytes(sfOOXML), sfOOXML);
  const TCell* saved = back.GetFirstWorksheet()->FindCell(4, 2);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->FormulaValue, "SUM(A2:A4)");
  EXPECT_EQ(saved->NumberValue, 5);
}

}  // namespace

namespace {

// A cell copied by CopyCell moves its formula's relative references by the
// rows and columns between the two cells, as a paste does: the formulas
// Gnumeric (reading the copy as an XLSX shared formula) and openpyxl's
// translator give the copy; a reference moved off the worksheet is #REF!,
// as a paste makes it.
struct TCopyCase {
  const char* Formula;
  const char* From;
  const char* To;
  const char* Copied;
};
const TCopyCase kCopyCases[] = {
    {"A1+$B$1", "A1", "C2", "C2+$B$1"},
    {"$A1+A$1+$A$1", "B2", "D5", "$A4+C$1+$A$1"},
    {"SUM(A1:B2)", "C3", "D5", "SUM(B3:C4)"},
    {"SUM($A1:B$2)", "C3", "E4", "SUM($A2:D$2)"},
    {"Sheet2!A1+'My Sheet'!$B2", "A1", "B2", "Sheet2!B2+'My Sheet'!$B3"},
    {"SUM(A:A)", "A1", "C3", "SUM(C:C)"},
    {"SUM($A:B)", "A1", "C3", "SUM($A:D)"},
    {"SUM(1:2)", "A1", "C3", "SUM(3:4)"},
    {"SUM(1:$2)", "A1", "C3", "SUM(2:$3)"},
    {"Sheet2!B:B", "A1", "A2", "Sheet2!B:B"},
    {"\"A1\"&A1", "A1", "B1", "\"A1\"&B1"},
    {"IF(A1>0,B1,\"x\")", "D1", "D4", "IF(A4>0,B4,\"x\")"},
    {"SUM(A1:B5 B1:C2)", "D1", "E2", "SUM(B2:C6 C2:D3)"},
    {"SUM(B2:C3)", "D4", "E4", "SUM(C2:D3)"},
    {"C3", "C3", "B2", "B2"},  // up and to the left
    {"$A$1*2", "A1", "C3", "$A$1*2"},
    {"sum( $A$1 )", "A1", "C3", "sum( $A$1 )"},  // nothing moves: kept as written
    {"A1+1", "B2", "B2", "A1+1"},
    // Off the worksheet.
    {"A1", "B2", "A1", "#REF!"},
    {"XFD1+1", "XFC5", "XFD5", "#REF!+1"},
    {"A1048576+$A$1", "A1048575", "A1048576", "#REF!+$A$1"},
    {"SUM(A1:B2)", "B2", "A2", "SUM(#REF!)"},
    {"Sheet2!A2", "B2", "B1", "Sheet2!A1"},
    {"Sheet2!A1", "B2", "B1", "#REF!"},
    {"SUM(C:C)", "C1", "A1", "SUM(A:A)"},
    {"SUM(C:C)", "B1", "A1", "SUM(B:B)"},
    {"SUM(3:3)", "A2", "A1", "SUM(2:2)"},
    {"SUM(1:1)", "A2", "A1", "SUM(#REF!)"},
};

TEST(SheetCalc, CopiedCellsMoveRelativeReferences) {
  for (const TCopyCase& c : kCopyCases) {
    SCOPED_TRACE(std::string(c.Formula) + " " + c.From + " -> " + c.To);
    TsWorkbook book;
    TsWorksheet* s = book.AddWorksheet("Sheet1");
    book.AddWorksheet("Sheet2");
    book.AddWorksheet("My Sheet");
    LongWord r1, c1, r2, c2;
    ASSERT_TRUE(ParseCellString(c.From, r1, c1));
    ASSERT_TRUE(ParseCellString(c.To, r2, c2));
    s->WriteFormula(r1, c1, c.Formula);
    s->CopyCell(r1, c1, r2, c2, s);
    const TCell* copy = s->FindCell(r2, c2);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->FormulaValue, c.Copied);
    EXPECT_EQ(s->FindCell(r1, c1)->FormulaValue, r1 == r2 && c1 == c2 ? c.Copied : c.Formula);
  }
}

// A copy from another worksheet moves the same way, and its value is
// calculated again for the place it lands in.
TEST(SheetCalc, CopiesAcrossWorksheetsCalculateWhereTheyLand) {
  TsWorkbook book;
  TsWorksheet* a = book.AddWorksheet("A");
  TsWorksheet* b = book.AddWorksheet("B");
  for (LongWord r = 0; r < 4; ++r) {
    a->WriteNumber(r, 0, r + 1.0);
    b->WriteNumber(r, 0, (r + 1) * 100.0);
  }
  a->WriteFormula(0, 1, "A1*2+$A$4");
  book.CalcFormulas();
  EXPECT_EQ(a->ReadAsUTF8Text(0, 1), "6");
  b->CopyCell(0, 1, 2, 1, a);
  EXPECT_EQ(b->FindCell(2, 1)->FormulaValue, "A3*2+$A$4");
  book.CalcFormulas();
  EXPECT_EQ(b->ReadAsUTF8Text(2, 1), "1000");
  a->CopyCell(0, 1, 3, 1, a);
  book.CalcFormulas();
  EXPECT_EQ(a->FindCell(3, 1)->FormulaValue, "A4*2+$A$4");
  EXPECT_EQ(a->ReadAsUTF8Text(3, 1), "12");
}

}  // namespace

namespace {

// Rows and columns that come and go one after another move the references
// in the tokens a formula was read into once (kept with its cell): each
// step gives the texts that reading every formula afresh gives, and the
// kept tokens are those of the new text.
TEST(SheetCalc, RepeatedMovesKeepTheTokensOfTheirTexts) {
  const char* const kFormulas[] = {
      "A3*10",          "$A$5+B5",        "A$3+$A3",         "SUM(A1:A5)",       "SUM(A5:A1)",
      "SUM(A:A)",       "SUM(2:3)",       "SUM($A:$B)",      "Sheet1!A3+Other!A3", "SUM(A1:A5 A3:B3)",
      "COUNT((A1:A3,B4:B5))", "eomonth(A3,0)+IFERROR(A3,-1)", "Price*A3+SUM({1,2;3,\"x\"})",
      "IF(A3,,\"a\"\"b\")&-A3%", "'My Sheet'!A3+'S'!B3:C4", "C1+D4",  "SUM(B2:D6)",  "A1048576+XFD1",
  };
  struct TStep {
    bool Rows, Insert;
    LongWord At;
  } const kSteps[] = {{true, true, 2},  {false, true, 1}, {true, false, 0}, {true, false, 2}, {false, false, 0},
                      {true, true, 0},  {false, true, 0}, {false, false, 2}, {true, false, 3}, {true, true, 1},
                      {false, false, 1}, {true, false, 1}};
  // Book 1 keeps its tokens; book 2 forgets them before each step.
  TsWorkbook books[2];
  for (TsWorkbook& book : books) {
    TsWorksheet* s = book.AddWorksheet("Sheet1");
    book.AddWorksheet("Other")->WriteFormula(0, 0, "Sheet1!A3+SUM(Sheet1!B1:B9)+A3");
    for (LongWord k = 0; k < std::size(kFormulas); ++k) s->WriteFormula(10 + k, 6, kFormulas[k]);
  }
  for (const TStep& step : kSteps) {
    SCOPED_TRACE(std::to_string(step.Rows) + std::to_string(step.Insert) + " " + std::to_string(step.At));
    for (int b = 0; b < 2; ++b) {
      if (b == 1)
        for (TsWorksheet* sheet : {books[1].GetWorksheetByName("Sheet1"), books[1].GetWorksheetByName("Other")})
          for (LongWord r = 0; r < 40; ++r)
            for (LongWord c = 0; c < 12; ++c)
              if (TCell* cell = sheet->FindCell(r, c)) cell->Parsed.reset();
      TsWorksheet* s = books[b].GetWorksheetByName("Sheet1");
      if (step.Rows)
        step.Insert ? s->InsertRow(step.At) : s->DeleteRow(step.At);
      else
        step.Insert ? s->InsertCol(step.At) : s->DeleteCol(step.At);
    }
    for (const char* name : {"Sheet1", "Other"}) {
      const auto& kept = books[0].GetWorksheetByName(name)->Cells();
      const auto& fresh = books[1].GetWorksheetByName(name)->Cells();
      ASSERT_EQ(kept.size(), fresh.size());
      for (auto k = kept.begin(), f = fresh.begin(); k != kept.end(); ++k, ++f) {
        EXPECT_EQ(k->second.FormulaValue, f->second.FormulaValue);
        const auto& parsed = k->second.Parsed;
        if (!parsed || parsed->Text != k->second.FormulaValue.Str()) continue;
        const auto again = fpsheet_io::ParseFormula(parsed->Text);
        EXPECT_EQ(parsed->Readable, again->Readable) << parsed->Text;
        EXPECT_EQ(parsed->Tokens, again->Tokens) << parsed->Text;
        ASSERT_EQ(parsed->Reach.size(), again->Reach.size()) << parsed->Text;
        for (std::size_t i = 0; i < parsed->Reach.size(); ++i) {
          EXPECT_EQ(parsed->Reach[i].Sheet, again->Reach[i].Sheet) << parsed->Text;
          EXPECT_EQ(parsed->Reach[i].Row, again->Reach[i].Row) << parsed->Text;
          EXPECT_EQ(parsed->Reach[i].Col, again->Reach[i].Col) << parsed->Text;
        }
      }
    }
  }
  // The formulas moved (not only kept as they were).
  EXPECT_NE(books[0].GetWorksheetByName("Other")->FindCell(0, 0)->FormulaValue,
            "Sheet1!A3+SUM(Sheet1!B1:B9)+A3");
}

}  // namespace
