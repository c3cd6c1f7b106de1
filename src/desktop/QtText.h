#pragma once
// Texts between the core's 8-bit strings and Qt: names from asset files are Latin-1; paths
// are the file system's bytes.

#include <QFile>
#include <QString>

#include <string>

namespace corvane {

inline QString FromLatin1(const std::string& text) {
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}
inline std::string ToLatin1(const QString& text) {
    return text.toLatin1().toStdString();
}
inline QString FromPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}
inline std::string ToPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

} // namespace corvane
