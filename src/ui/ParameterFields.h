// The rules by which the text of a parameter field becomes its working value.
// Both conversions are total: any text, however long or strange, gives a value.
//
// Accepted notation, in the C locale whatever the user's locale: optional
// spaces (U+0020) before and after, an optional '+' or '-', then ASCII digits.
// A rate may also have '.' as decimal point with digits on either side or
// both ("5.", ".5", "0.8") and an exponent ('e' or 'E', optional sign,
// digits). Anything else (other blanks, ',' as decimal point, hexadecimal,
// "inf", "nan", an empty text) is not a number and gives the fallback.
#pragma once

class QString;

// The integer fields (population size, generations per run): a valid integer
// in the 32-bit range that is 1 or more, else `fallback`.
// "0", "-5", "abc", "" and "99999999999" give the fallback; "9999" gives 9999.
int integerFieldValue(const QString &text, int fallback);

// The rate fields, in hundredths: the typed number truncated toward zero, if
// that lies in 1..999, else `fallback`. A number too large for a 32-bit
// integer counts as 0. "50" gives 50, "1.9" gives 1; "0.8", "1000", "1e30"
// and "-20" give the fallback.
int rateFieldValue(const QString &text, int fallback);
