#pragma once
// The work files of one command in tmp/ (a send's data file, an import's converted texts, a
// received table): removed on every way out of the command, whatever its outcome, so that
// nothing piles up in the program folder. Paths that were never written are no matter.
//
//   const QString file = m_dm.NewWorkFile(QStringLiteral(".bin"));
//   WorkFiles remove{ file };
//   ...                                   // any return below removes the file

#include <QFile>
#include <QString>
#include <QStringList>

#include <initializer_list>

class WorkFiles
{
public:
    WorkFiles(std::initializer_list<QString> paths) : m_paths(paths) { }
    ~WorkFiles()
    {
        for (const QString &path : std::as_const(m_paths))
            if (!path.isEmpty())
                QFile::remove(path);
    }
    WorkFiles(const WorkFiles &) = delete;
    WorkFiles &operator=(const WorkFiles &) = delete;

    void add(const QString &path) { m_paths << path; }

private:
    QStringList m_paths;
};
