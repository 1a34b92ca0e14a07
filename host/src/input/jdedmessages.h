// The messages the input requests show when a typed line is refused: one
// table, shown through jdedShowMessage.
#pragma once

// One value for each complaint or follow-up prompt the input requests show; messageText holds the
// words.
enum class JdInputMessage {
    NeedInteger,
    IntegerRange,
    NeedReal,
    NeedPoint,
    NeedDistance,
    NeedAngle,
    NeedKeyword,
    NotZero,
    NotNegative,
    OutsideLimits,
    NoSuchFile,
    WrongExtension,
    SecondPoint,
    SelectObject,
};

namespace jdinput {

// Text for each message; the last two begin with a newline and end in ": " because they are
// prompts, not complaints.
inline const wchar_t* messageText(JdInputMessage m) {
    switch (m) {
    case JdInputMessage::NeedInteger: return L"Requires an integer value or option keyword.";
    // The range of a 16-bit signed integer.
    case JdInputMessage::IntegerRange: return L"Requires an integer between -32768 and 32767.";
    case JdInputMessage::NeedReal: return L"Requires numeric value or option keyword.";
    case JdInputMessage::NeedPoint: return L"Point or option keyword required.";
    case JdInputMessage::NeedDistance: return L"Requires numeric distance, second point, or option keyword.";
    case JdInputMessage::NeedAngle: return L"Requires valid numeric angle, second point, or option keyword.";
    case JdInputMessage::NeedKeyword: return L"Invalid option keyword.";
    case JdInputMessage::NotZero: return L"Value must be nonzero.";
    case JdInputMessage::NotNegative: return L"Value must be positive.";
    case JdInputMessage::OutsideLimits: return L"**Outside limits**";
    case JdInputMessage::NoSuchFile: return L"File not found.";
    case JdInputMessage::WrongExtension: return L"Wrong file extension.";
    case JdInputMessage::SecondPoint: return L"\nSpecify second point: ";
    case JdInputMessage::SelectObject: return L"\nSelect object: ";
    }
    // A value outside the enumerators gives an empty string.
    return L"";
}

}  // namespace jdinput
