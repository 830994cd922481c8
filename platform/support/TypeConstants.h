// SPDX-License-Identifier: GPL-3.0-or-later
// Type codes: the four-character values that tag typed data in messages,
// attributes and resources. Stored files and flattened messages carry these
// numbers, so they never change.
#pragma once

#include "support/SupportDefs.h"

constexpr type_code B_ANY_TYPE = four_cc("ANYT");
constexpr type_code B_BOOL_TYPE = four_cc("BOOL");
constexpr type_code B_CHAR_TYPE = four_cc("CHAR");
constexpr type_code B_COLOR_8_BIT_TYPE = four_cc("CLRB");
constexpr type_code B_DOUBLE_TYPE = four_cc("DBLE");
constexpr type_code B_FLOAT_TYPE = four_cc("FLOT");
constexpr type_code B_GRAYSCALE_8_BIT_TYPE = four_cc("GRYB");
constexpr type_code B_INT8_TYPE = four_cc("BYTE");
constexpr type_code B_INT16_TYPE = four_cc("SHRT");
constexpr type_code B_INT32_TYPE = four_cc("LONG");
constexpr type_code B_INT64_TYPE = four_cc("LLNG");
constexpr type_code B_MESSAGE_TYPE = four_cc("MSGG");
constexpr type_code B_MESSENGER_TYPE = four_cc("MSNG");
constexpr type_code B_MIME_TYPE = four_cc("MIME");
constexpr type_code B_MONOCHROME_1_BIT_TYPE = four_cc("MNOB");
constexpr type_code B_OFF_T_TYPE = four_cc("OFFT");
constexpr type_code B_PATTERN_TYPE = four_cc("PATN");
constexpr type_code B_POINTER_TYPE = four_cc("PNTR");
constexpr type_code B_POINT_TYPE = four_cc("BPNT");
constexpr type_code B_RAW_TYPE = four_cc("RAWT");
constexpr type_code B_RECT_TYPE = four_cc("RECT");
constexpr type_code B_REF_TYPE = four_cc("RREF");
constexpr type_code B_RGB_COLOR_TYPE = four_cc("RGBC");
constexpr type_code B_SIZE_T_TYPE = four_cc("SIZT");
constexpr type_code B_SSIZE_T_TYPE = four_cc("SSZT");
constexpr type_code B_STRING_TYPE = four_cc("CSTR");
constexpr type_code B_TIME_TYPE = four_cc("TIME");
constexpr type_code B_UINT8_TYPE = four_cc("UBYT");
constexpr type_code B_UINT16_TYPE = four_cc("USHT");
constexpr type_code B_UINT32_TYPE = four_cc("ULNG");
constexpr type_code B_UINT64_TYPE = four_cc("ULLG");
// B_MIME_STRING_TYPE ('MIMS') is declared with the roster, which owns the
// application signature resource.
