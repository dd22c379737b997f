/*
 * Keeps the controls for one project's tour-wide options in step with that project. setProject
 * stores the pointer and then copies each option into its control; the slots run on those changes
 * too and write the value straight back, so the pointer must be in place before a control moves.
 * The HTML template list is read once, in the constructor, while the panorama list is refilled on
 * each updatePanoList call. Both combo boxes store their choice through their slots, whether the
 * user or the code changes the entry. The logo file is written only while dockRun is set.
 */
#include "docks/UIProjectProperties.h"

#include "docks/DockPattern.h"
#include "widgets/PlainText.h"
#include "widgets/UIHelp.h"

#include <QAction>
#include <QCoreApplication>
#include <QSignalBlocker>

namespace
{

// A function-local static is built on first use, so the folder can be set before any dock exists,
// and all docks share it.
QString& templateFolderSetting()
{
    static QString folder;
    return folder;
}

} // namespace

void UIProjectProperties::setTemplateFolder(const QString& folder)
{
    templateFolderSetting() = folder;
}

QString UIProjectProperties::templateFolder()
{
    // An empty setting stands for the default, so passing an empty string to setTemplateFolder
    // goes back to it.
    if (!templateFolderSetting().isEmpty())
        return templateFolderSetting();
    return QCoreApplication::applicationDirPath() + "/Templates/html";
}

UIProjectProperties::UIProjectProperties(QWidget* parent) : QDockWidget(parent)
{
    ui.setupUi(this);

    const DockPattern::FileActions logo = DockPattern::addFileToolBar(ui.widgetLogoButton, tr("Select"), tr("Remove"));
    connect(logo.select, &QAction::triggered, this, &UIProjectProperties::onPushButtonSelectLogo_clicked);
    connect(logo.remove, &QAction::triggered, this, &UIProjectProperties::onPushButtonRemoveLogo_clicked);

    QAction* helpAction = DockPattern::addHelpToolBar(ui.widgetExportHelpButton, tr("Help"));
    help = new UIHelp(this);
    help->setWindowTitle(tr("Export"));
    help->m_lbTitle->setText(tr("Executing Flash in local"));
    help->m_lbHelp->setText(
        tr("You have to set a trusted folder to execute your flash in local.") + "<br>" + "<a href=" +
        tr("http://www.macromedia.com/support/documentation/en/flashplayer/help/help09.html") + ">" +
        tr("How to set a trusted folder") + "</a> " + tr("or") + " <a href=" +
        tr("http://www.macromedia.com/support/documentation/en/flashplayer/help/settings_manager04.html") + ">" +
        tr("Adobe Flash Player Global Security Settings") + "</a>");
    connect(helpAction, &QAction::triggered, help, &QWidget::show);

    // Leaves project null, which the template slot checks for: adding the first entry below makes
    // index 0 current and already runs that slot.
    setProject(nullptr);
    connect(this, &QDockWidget::topLevelChanged, this, &UIProjectProperties::setFloatingSize);

    const QStringList files =
        QDir(templateFolder()).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    ui.comboBoxHtmlTemplate->addItem(tr("none"));
    for (const QString& file : files)
        ui.comboBoxHtmlTemplate->addItem(file);
    ui.comboBoxHtmlTemplate->setCurrentIndex(0);

    const QVector<WPosition::Position> corners = {WPosition::LeftTop, WPosition::RightTop, WPosition::LeftBottom,
                                                  WPosition::RightBottom};
    ui.widgetLogoPosition->setPositions(corners);
    // This form of connect matches the signatures as text at run time, so the parameter type must
    // be spelled the same way in the signal and the slot.
    connect(ui.widgetLogoPosition, SIGNAL(positionChanged(WPosition::Position)), this,
            SLOT(onWidgetLogoPosition_currentPositionChanged(WPosition::Position)));
    ui.widgetPanoListPosition->setPositions(corners);
    connect(ui.widgetPanoListPosition, SIGNAL(positionChanged(WPosition::Position)), this,
            SLOT(onWidgetPanoListPosition_currentPositionChanged(WPosition::Position)));
    DockPattern::scrollInside(this);
}

UIProjectProperties::~UIProjectProperties() = default;

void UIProjectProperties::setProject(ORTProject* p)
{
    // Set before the controls, because their slots write through this pointer; otherwise the new
    // values would land in the previous project.
    project = p;
    setEnabled(p != nullptr);
    if (!p)
        return;
    // Unchecking this box also unchecks the next one through its slot. Going from a project with
    // both options on to one with both off, this line clears both boxes and the next finds nothing
    // to change.
    ui.checkBoxEmbeddedXML->setChecked(p->EmbedXml);
    ui.checkBoxEmbedded->setChecked(p->Embed);
    ui.checkBoxNavigation->setChecked(p->Navigation);
    ui.checkBoxFullScreenButton->setChecked(p->FullScreenButton);
    ui.checkBoxAutoRotation->setChecked(p->AutoRotation);
    ui.checkBoxPanoList->setChecked(p->PanoList);
    ui.widgetPanoListPosition->setEnabled(p->PanoList);
    ui.widgetPanoListPosition->setCurrentPosition(WPosition::Position(p->panoListPosition));

    // First is passed by value because the refill overwrites it on the way: clearing a filled list
    // runs the slot with -1 and stores null, then the first added entry stores panos[0].
    fillPanoList(p->panos, p->First);
    selectTemplate(p->Html);

    ui.lineEditLogo->setText(p->logoFile);
    ui.lineEditLogoLink->setText(p->logoLink);
    ui.lineEditLogoLink->setModified(false);
    ui.widgetLogoPosition->setCurrentPosition(WPosition::Position(p->logoPosition));
    updateLogoEnabled();
}

void UIProjectProperties::selectTemplate(const QString& name)
{
    QComboBox* box = ui.comboBoxHtmlTemplate;
    if (missingTemplate >= 0)
    {
        // The previous project's missing template goes; the selection below
        // then stores what this project names.
        const QSignalBlocker blocker(box);
        // Removing the current entry moves the selection to a neighbour. With signals on, the slot
        // would store that neighbour's name in the new project, and since name refers to that
        // project's own Html, the text searched for below could change as well.
        box->removeItem(missingTemplate);
        missingTemplate = -1;
    }
    // Entry 0 is the translated "none" label, so the search starts at 1. With none, a.html and
    // b.html listed, b.html gives 2, while c.html is appended as 3, remembered in missingTemplate
    // and removed again on the next call.
    int index = 0;
    for (int i = 1; i < box->count(); ++i)
        if (box->itemText(i) == name)
            index = i;
    if (index == 0 && !name.isEmpty())
    {
        // A template this machine lacks stays named and selected, so the
        // project keeps it; the export refuses it until the file is there.
        box->addItem(name);
        index = box->count() - 1;
        box->setItemData(index, PlainToolTip(tr("The template file is missing from %1").arg(templateFolder())),
                         Qt::ToolTipRole);
        missingTemplate = index;
    }
    box->setCurrentIndex(index);
}

// Entries hold plain pointers: a QObject pointer in a QVariant is checked by
// casting, which would read a panorama the project has just deleted.
void UIProjectProperties::fillPanoList(const PanoVector& panos, ORTPano* selected)
{
    QComboBox* box = ui.comboBoxPano;
    box->clear();
    // A selected panorama that is null or no longer listed leaves index at 0, so the first
    // panorama becomes the project's First.
    int index = 0;
    for (int i = 0; i < panos.size(); ++i)
    {
        box->addItem(panos[i]->name(), QVariant::fromValue(static_cast<void*>(panos[i])));
        if (panos[i] == selected)
            index = i;
    }
    if (!panos.isEmpty())
        box->setCurrentIndex(index);
}

void UIProjectProperties::updatePanoList(PanoVector panos)
{
    QComboBox* box = ui.comboBoxPano;
    // The entry's panorama may be deleted already: compared, never used.
    ORTPano* selected = box->currentIndex() >= 0 ? static_cast<ORTPano*>(box->currentData().value<void*>()) : nullptr;
    // The refill clears the box, so the pointer has to be read beforehand. If B is current in A,
    // B, C and A goes, B moves from index 1 to 0 and stays selected.
    fillPanoList(panos, selected);
}

void UIProjectProperties::updateLogoEnabled()
{
    const bool hasLogo = !ui.lineEditLogo->text().isEmpty();
    ui.widgetLogoPosition->setEnabled(hasLogo);
    ui.lineEditLogoLink->setEnabled(hasLogo);
}

void UIProjectProperties::on_checkBoxAutoRotation_stateChanged(int state)
{
    project->setAutoRotation(state == Qt::Checked);
}

void UIProjectProperties::on_checkBoxFullScreenButton_stateChanged(int state)
{
    project->setFullScreenButton(state == Qt::Checked);
}

void UIProjectProperties::on_checkBoxNavigation_stateChanged(int state)
{
    project->setNavigation(state == Qt::Checked);
}

void UIProjectProperties::on_checkBoxPanoList_stateChanged(int state)
{
    project->setPanoList(state == Qt::Checked);
    ui.widgetPanoListPosition->setEnabled(state == Qt::Checked);
}

void UIProjectProperties::on_checkBoxEmbeddedXML_stateChanged(int state)
{
    project->setEmbedXml(state == Qt::Checked);
    // Embed implies EmbedXml: switching the XML off takes Embed with it, and switching Embed on
    // brings the XML back. The two slots trigger each other through setChecked, which stops by
    // itself because a box already in the wanted state emits nothing.
    if (state == Qt::Unchecked)
        ui.checkBoxEmbedded->setChecked(false);
}

void UIProjectProperties::on_checkBoxEmbedded_stateChanged(int state)
{
    project->setEmbed(state == Qt::Checked);
    if (state == Qt::Checked)
        ui.checkBoxEmbeddedXML->setChecked(true);
}

void UIProjectProperties::onWidgetPanoListPosition_currentPositionChanged(WPosition::Position position)
{
    project->setPanoListPosition(position);
}

void UIProjectProperties::onWidgetLogoPosition_currentPositionChanged(WPosition::Position position)
{
    project->setLogoPosition(position);
}

void UIProjectProperties::on_lineEditLogo_editingFinished()
{
    // Read-only: only Select and Remove write.
    if (!dockRun)
        return;
    project->setLogoFile(ui.lineEditLogo->text());
    updateLogoEnabled();
}

void UIProjectProperties::on_lineEditLogoLink_editingFinished()
{
    // Leaving the field without typing writes nothing.
    if (!ui.lineEditLogoLink->isModified())
        return;
    // Cleared before the write, so a second editingFinished, such as Return followed by leaving
    // the field, finds nothing to do.
    ui.lineEditLogoLink->setModified(false);
    project->setLogoLink(ui.lineEditLogoLink->text());
}

void UIProjectProperties::onPushButtonSelectLogo_clicked()
{
    const QString file = DockPattern::getOpenFileName(this, tr("Logo"), currentDirectory.path(),
                                                      tr("Picture") + " (*.png *.jpg *.jpeg *.gif *.swf)");
    if (file.isEmpty())
        return;
    ui.lineEditLogo->setText(file);
    // setText does not emit editingFinished, so the slot is called by hand, with the flag raised
    // for just that call.
    dockRun = true;
    on_lineEditLogo_editingFinished();
    dockRun = false;
}

void UIProjectProperties::onPushButtonRemoveLogo_clicked()
{
    ui.lineEditLogo->setText(QString());
    dockRun = true;
    on_lineEditLogo_editingFinished();
    dockRun = false;
}

void UIProjectProperties::on_comboBoxPano_currentIndexChanged(int index)
{
    // An index of -1 arrives when the list is cleared and stores null.
    project->setFirst(index < 0 ? nullptr : static_cast<ORTPano*>(ui.comboBoxPano->itemData(index).value<void*>()));
}

void UIProjectProperties::on_comboBoxHtmlTemplate_currentIndexChanged(int index)
{
    if (!project)
        return;
    // Both the "none" entry and an absent selection are stored as an empty name.
    project->setHtml(index >= 1 ? ui.comboBoxHtmlTemplate->itemText(index) : QString());
}

void UIProjectProperties::setFloatingSize(bool floating)
{
    DockPattern::setFloatingSize(this, floating);
}
