#pragma once
// The label editor's own list of scales: the logic behind the list editor "编辑秤列表" and its
// entry dialog "秤地址", without widgets. The list lives in a grid of 256 rows of three text
// cells (number, address, port) while the editor is open; only saving touches ScaleAddress.ini,
// and only through ProfileIni, so sections the main program keeps there survive.

#include <QString>

#include <array>

namespace labeldesign::link {

struct ScaleListRow
{
    QString No;
    QString IP;
    QString Port;
    bool isFree() const { return No.trimmed().isEmpty(); }
};

// Scale numbers and ports that the list editor and its entry dialog accept (the download and
// retrieval dialogs accept ports from 80).
inline constexpr int kScaleListRows = 256;
inline constexpr int kMinListPort = 1000;
inline constexpr int kMaxListPort = 65535;

class ScaleListModel
{
public:
    explicit ScaleListModel(const QString &iniPath);

    // Fills the grid with the file's sections 1..256 that hold a valid address and a port of
    // 1000..65535, in number order, without gaps.
    void LoadScaleList();
    // Erases the sections 1..256 and writes NAME, IP and PORT of every valid row into the
    // section of its number; everything else in the file stays. False (file untouched) with
    // *error when the file could not be read or written.
    [[nodiscard]] bool SaveScaleList(QString *error = nullptr);

    // Rows 1..256.
    const ScaleListRow &row(int r) const { return m_rows.at(static_cast<std::size_t>(r - 1)); }
    ScaleListRow &row(int r) { return m_rows.at(static_cast<std::size_t>(r - 1)); }
    int usedRows() const;

    // What the entry dialog starts with when a row is changed: false for a free row.
    bool entryOf(int r, int &scaleNo, QString &ip, int &port) const;
    // Asks "确定要删除所选择的秤吗?" and, on yes, moves the following rows up and frees the
    // last one. False when the row is free or the user says no.
    bool btnDelClick(int r);

private:
    QString m_path;
    std::array<ScaleListRow, kScaleListRows> m_rows;
};

// The entry dialog's state and its OK button.
class ScaleAddressInput
{
public:
    enum Mode { AddMode = 1, ChangeMode = 2 };
    enum Outcome { Refused, Added, Changed };

    // In change mode, changedRow is the grid row being changed.
    ScaleAddressInput(ScaleListModel &list, Mode mode, int changedRow = 0);

    // The spin edits hold 1..256 and 1000..65535 whatever is typed.
    int spinScaleNo() const { return m_scaleNo; }
    void setSpinScaleNo(int v);
    int spinPort() const { return m_port; }
    void setSpinPort(int v);
    QString edtIP;

    // Checks the entry and writes it into the list's grid. Added: the dialog stays open with
    // the next number and an empty address; Changed: the dialog closes; Refused: a message was
    // shown and the grid is unchanged.
    Outcome btnOkClick();

private:
    ScaleListModel &m_list;
    Mode m_mode;
    int m_row;
    int m_scaleNo = 1;
    int m_port = 3001;
};

} // namespace labeldesign::link
