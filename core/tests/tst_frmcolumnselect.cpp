/*
 * Opens the column chooser on a small grid, ticks or unticks entries, presses a button and
 * compares the outcome in two places: the grid's hidden columns and the ini file. Before every
 * test, init makes a new model and grid and deletes the ini file, so a test that needs stored
 * choices writes them itself. prepare hands the dialog its file, section and grid ahead of show.
 * The helpers items and hidden turn the dialog's list and a grid into plain lists that one
 * comparison can check. ApplyColumnSelection then plays the part of a screen that is opened later
 * and reads the same section.
 */
#include "DmTestSupport.h"

#include "core/base/ProfileIni.h"
#include "core/ui/ListScreen.h"
#include "core/ui/Unit_frmcolumnselect.h"

#include <QCheckBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

// The column chooser over a grid of five columns, the first of which (tag 1) stays as designed.
class tst_FrmColumnSelect : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function. The temporary folder lasts for the whole run, so without the
    // delete below one test would read the choices another had saved.
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_file = m_dir.filePath("ConfigColumnSelect.ini");
        QFile::remove(m_file);
        m_model = std::make_unique<QStandardItemModel>(2, 5);
        const QStringList fields{ "PluNo", "PluName", "UnitPrice", "LabelNo", "Barcode" };
        const QStringList titles{ "商品编号", "品名", "单价", "标签号", "条码" };
        for (int c = 0; c < 5; ++c) {
            m_model->setHeaderData(c, Qt::Horizontal, titles[c]);
            m_model->setHeaderData(c, Qt::Horizontal, fields[c], grid::FieldNameRole);
            // With tag 1 on column 0 alone, the dialog lists four entries, and list row n stands
            // for grid column n + 1.
            m_model->setHeaderData(c, Qt::Horizontal, c == 0 ? 1 : 0, grid::TagRole);
        }
        m_grid = std::make_unique<QTableView>();
        m_grid->setModel(m_model.get());
    }

    void noFileEverythingShown()
    {
        MsgRecorder rec;
        TFrmColumnSelect dlg;
        prepare(dlg, "PluGrid");
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QString("表格列选"));
        QCOMPARE(items(dlg), QStringList({ "品名+", "单价+", "标签号+", "条码+" }));
        auto *save = dlg.findChild<QPushButton *>("btnSave");
        QVERIFY(!save->isEnabled());
        // click() does nothing on a disabled button, so it is enabled by hand to reach the save
        // with no change made.
        save->setEnabled(true); // saving without changes
        save->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // The bytes are compared, not the parsed values, so line ends, key order and the absence
        // of PluNo are checked too.
        QCOMPARE(QString::fromLatin1(readFile(m_file)),
                 QString("[PluGrid]\r\nPluName=1\r\nUnitPrice=1\r\nLabelNo=1\r\nBarcode=1\r\n"));
        QVERIFY(rec.texts.isEmpty());
    }

    void uncheckedColumnsHidden()
    {
        m_grid->setColumnHidden(0, true); // a tag-1 column keeps what the screen designed
        TFrmColumnSelect dlg;
        prepare(dlg, "PluGrid");
        dlg.show();
        auto *list = dlg.findChild<QTreeWidget *>("chkLst");
        // Rows 1 and 3 are UnitPrice and Barcode, which are grid columns 2 and 4.
        list->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
        list->topLevelItem(3)->setCheckState(0, Qt::Unchecked);
        QVERIFY(dlg.findChild<QPushButton *>("btnSave")->isEnabled());
        dlg.findChild<QPushButton *>("btnSave")->click();
        // Column 0 is still hidden from the start of the test; the save added columns 2 and 4.
        QCOMPARE(hidden(*m_grid), QList<bool>({ true, false, true, false, true }));
        const ProfileIni ini(m_file);
        QCOMPARE(ini.readString("PluGrid", "UnitPrice", ""), QString("0"));
        QCOMPARE(ini.readString("PluGrid", "Barcode", ""), QString("0"));
        QVERIFY(!ini.hasKey("PluGrid", "PluNo"));

        // The next showing of the screen reads the same choice.
        QTableView next;
        next.setModel(m_model.get());
        QVERIFY(ApplyColumnSelection(&next, m_file, "PluGrid"));
        // Column 0 is visible in this new grid, although the first grid hides it: its state is
        // neither stored nor applied.
        QCOMPARE(hidden(next), QList<bool>({ false, false, true, false, true }));
        // And the dialog offers it checked as stored, whatever the grid shows.
        m_grid->setColumnHidden(2, false);
        TFrmColumnSelect again;
        prepare(again, "PluGrid");
        again.show();
        QCOMPARE(items(again), QStringList({ "品名+", "单价-", "标签号+", "条码-" }));
    }

    void selectAllThenNone()
    {
        TFrmColumnSelect dlg;
        prepare(dlg, "AIPluGrid");
        dlg.show();
        auto *all = dlg.findChild<QCheckBox *>("chkSelAll");
        // With no file all four entries start checked, and the first click leaves them so; the
        // second unchecks them.
        all->click();
        QCOMPARE(items(dlg), QStringList({ "品名+", "单价+", "标签号+", "条码+" }));
        all->click();
        QCOMPARE(items(dlg), QStringList({ "品名-", "单价-", "标签号-", "条码-" }));
        dlg.findChild<QPushButton *>("btnSave")->click();
        // Even with nothing checked, one column stays visible, because the tag-1 column is not
        // offered.
        QCOMPARE(hidden(*m_grid), QList<bool>({ false, true, true, true, true }));
    }

    void cancelChangesNothing()
    {
        // The stored choice hides LabelNo while the grid shows it, so a dialog that applied the
        // file on opening or on cancel would change column 3.
        writeFile(m_file, "[PluGrid]\r\nLabelNo=0\r\n");
        TFrmColumnSelect dlg;
        prepare(dlg, "PluGrid");
        dlg.show();
        dlg.findChild<QTreeWidget *>("chkLst")->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        dlg.findChild<QPushButton *>("btnCancel")->click();
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(hidden(*m_grid), QList<bool>({ false, false, false, false, false }));
        QCOMPARE(readFile(m_file), QByteArray("[PluGrid]\r\nLabelNo=0\r\n"));
    }

    void sectionsIndependent()
    {
        // Another grid's section, a key of a column this grid no longer has and a comment
        // all survive.
        writeFile(m_file,
                  "; column choice\r\n[ExtractTextGrid]\r\nEtText1=0\r\n"
                  "[PluGrid]\r\nOldColumn=0\r\n");
        // The passes uncheck different entries, PluName for PluGrid and UnitPrice for AIPluGrid,
        // so a value written to the wrong section would show up below.
        for (const char *section : { "PluGrid", "AIPluGrid" }) {
            TFrmColumnSelect dlg;
            prepare(dlg, section);
            dlg.show();
            dlg.findChild<QTreeWidget *>("chkLst")
                    ->topLevelItem(QString(section) == "PluGrid" ? 0 : 1)
                    ->setCheckState(0, Qt::Unchecked);
            dlg.findChild<QPushButton *>("btnSave")->click();
        }
        const ProfileIni ini(m_file);
        // Existing sections keep their place and the new one goes to the end.
        QCOMPARE(ini.sections(), QStringList({ "ExtractTextGrid", "PluGrid", "AIPluGrid" }));
        QCOMPARE(ini.readString("ExtractTextGrid", "EtText1", ""), QString("0"));
        QCOMPARE(ini.readString("PluGrid", "OldColumn", ""), QString("0"));
        QCOMPARE(ini.readString("PluGrid", "PluName", ""), QString("0"));
        QCOMPARE(ini.readString("PluGrid", "UnitPrice", ""), QString("1"));
        // The first pass had hidden column 1 of this same grid, yet PluName is stored as 1 here: a
        // section without keys starts with its entries checked, whatever the grid shows.
        QCOMPARE(ini.readString("AIPluGrid", "PluName", ""), QString("1"));
        QCOMPARE(ini.readString("AIPluGrid", "UnitPrice", ""), QString("0"));
        QVERIFY(readFile(m_file).startsWith("; column choice\r\n"));
        QTableView fresh;
        fresh.setModel(m_model.get());
        // The section exists but holds no key that matches a field of this model, so the call
        // succeeds and hides nothing.
        QVERIFY(ApplyColumnSelection(&fresh, m_file, "ExtractTextGrid"));
        QCOMPARE(hidden(fresh), QList<bool>({ false, false, false, false, false }));
    }

    void fileCannotBeWritten()
    {
        MsgRecorder rec;
        TFrmColumnSelect dlg;
        prepare(dlg, "PluGrid");
        // The folder does not exist, so the file cannot be created in it. The path replaces the
        // one set by prepare before the dialog is shown.
        dlg.ColumnFile = m_dir.filePath("missing-folder/ConfigColumnSelect.ini");
        dlg.show();
        dlg.findChild<QTreeWidget *>("chkLst")->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        dlg.findChild<QPushButton *>("btnSave")->click();
        QCOMPARE(rec.texts, QStringList{ "提示|列选信息保存失败!|64" });
        QVERIFY(dlg.isVisible());
        // A dialog that has not been accepted reports Rejected, so only the visibility check above
        // proves that it is still open.
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        // The unchecked column is still visible: the grid follows the choice only once the file
        // has been written.
        QCOMPARE(hidden(*m_grid), QList<bool>({ false, false, false, false, false }));
    }

private:
    void prepare(TFrmColumnSelect &dlg, const QString &section)
    {
        dlg.ColumnFile = m_file;
        dlg.GridSection = section;
        dlg.TargetGrid = m_grid.get();
    }
    // Gives one string per entry, its title followed by + when checked and - otherwise, in list
    // order.
    static QStringList items(TFrmColumnSelect &dlg)
    {
        QStringList out;
        auto *list = dlg.findChild<QTreeWidget *>("chkLst");
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(0)
                            + (list->topLevelItem(i)->checkState(0) == Qt::Checked ? "+" : "-");
        return out;
    }
    // Gives one flag per model column, starting with the tag-1 column, so index 2 is UnitPrice.
    static QList<bool> hidden(const QTableView &grid)
    {
        QList<bool> out;
        for (int c = 0; c < grid.model()->columnCount(); ++c)
            out << grid.isColumnHidden(c);
        return out;
    }

    QTemporaryDir m_dir;
    QString m_file;
    // Declared before the grid and therefore destroyed after it, so the view never outlives its
    // model here.
    std::unique_ptr<QStandardItemModel> m_model;
    std::unique_ptr<QTableView> m_grid;
};

QTEST_MAIN(tst_FrmColumnSelect)
#include "tst_frmcolumnselect.moc"
