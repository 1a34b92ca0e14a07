// The messages the input requests show when a typed line is refused: one
// table, shown through jdedShowMessage.
#pragma once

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

inline const wchar_t* messageText(JdInputMessage m) {
    switch (m) {
    case JdInputMessage::NeedInteger: return L"需要整数值或选项关键字。";
    case JdInputMessage::IntegerRange: return L"需要 -32768 到 32767 之间的整数。";
    case JdInputMessage::NeedReal: return L"需要数值或选项关键字。";
    case JdInputMessage::NeedPoint: return L"需要点或选项关键字。";
    case JdInputMessage::NeedDistance: return L"需要数值距离、第二点或选项关键字。";
    case JdInputMessage::NeedAngle: return L"需要有效的角度、第二点或选项关键字。";
    case JdInputMessage::NeedKeyword: return L"无效的选项关键字。";
    case JdInputMessage::NotZero: return L"值必须非零。";
    case JdInputMessage::NotNegative: return L"值不能为负。";
    case JdInputMessage::OutsideLimits: return L"**超出图形界限**";
    case JdInputMessage::NoSuchFile: return L"找不到文件。";
    case JdInputMessage::WrongExtension: return L"文件扩展名不正确。";
    case JdInputMessage::SecondPoint: return L"\n指定第二点: ";
    case JdInputMessage::SelectObject: return L"\n选择对象: ";
    }
    return L"";
}

}  // namespace jdinput
