// charset.h — the small proportional font, five rows high, capitals only.
#pragma once
// mycharset: 5 row bytes for each code 32..126; mycharsetwidths: widths.
