// The main window as designed, its first activation, the unattended mode, and what the send run
// sees of the window.

#include <algorithm>
#include <initializer_list>

#include <QAbstractItemModel>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QTimer>

#include "Umain.h"
#include "platform/qt/Modal.h"
#include "platform/qt/QtText.h"
#include "run/RunMessages.h"
#include "run/UnattendedRun.h"

using platform::application;
using platform::cz;

TForm1* Form1 = nullptr;

namespace {

constexpr int kClientWidth = 514;
constexpr int kClientHeight = 262;
constexpr int kListItemHeight = 13;

// Gives every list item the designed height of 13 pixels.
class FixedHeightItems : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(kListItemHeight);
        return size;
    }
};

// The column of buttons right of the list, as designed.
constexpr int kButtonLeft = 409;
constexpr int kButtonWidth = 96;
constexpr int kButtonHeight = 41;

QPushButton* makeButton(QWidget* form, const char* caption, int top) {
    auto* button = new QPushButton(platform::toQString(cz(caption)), form);
    button->setGeometry(kButtonLeft, top, kButtonWidth, kButtonHeight);
    return button;
}

// The fallback for "MS Sans Serif" is wider than the designed font: where a caption would be
// cut, the whole column widens to the widest caption, to the left, so that it keeps its margin
// to the window's edge and stays one column.
void widenToCaptions(std::initializer_list<QPushButton*> column) {
    int width = kButtonWidth;
    for (const QPushButton* button : column) {
        width = std::max(width, button->sizeHint().width());
    }
    for (QPushButton* button : column) {
        button->setGeometry(kButtonLeft + kButtonWidth - width, button->y(), width, kButtonHeight);
    }
}

} // namespace

TForm1::TForm1(QWidget* Owner, std::vector<Text> arguments)
    : QWidget(Owner, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                         Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      Arguments(std::move(arguments)), Run(*this, NMFTP, [this] { return ListItems(); }) {
    // The client waits in short slices; between them the window repaints and handles input.
    NMFTP.OnIdle = [] { application().ProcessMessages(); };
    SetCaption(run::ProgramCaption());
    setFixedSize(kClientWidth, kClientHeight);
    // "MS Sans Serif" 8 points at 96 dpi; Qt falls back to the nearest font it has.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);

    ButtonStart = makeButton(this, "Odeslat soubory", 208);
    ListFiles = new QListWidget(this);
    ListFiles->setGeometry(16, 8, 377, 241);
    ListFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListFiles->setUniformItemSizes(true);
    ListFiles->setItemDelegate(new FixedHeightItems(ListFiles));
    ButtonAddFiles = makeButton(this, "Přidat soubor(y)", 8);
    ButtonRemoveFiles = makeButton(this, "Smazat soubor(y)", 58);
    ButtonKonfigurace = makeButton(this, "Konfigurace", 108);
    ButtonSave = makeButton(this, "Uložit nastavení", 158);
    widenToCaptions(
        {ButtonStart, ButtonAddFiles, ButtonRemoveFiles, ButtonKonfigurace, ButtonSave});

    setTabOrder(ButtonStart, ListFiles);
    setTabOrder(ListFiles, ButtonAddFiles);
    setTabOrder(ButtonAddFiles, ButtonRemoveFiles);
    setTabOrder(ButtonRemoveFiles, ButtonKonfigurace);
    setTabOrder(ButtonKonfigurace, ButtonSave);

    using platform::handler;
    connect(ButtonStart, &QPushButton::clicked, this, handler([this] { ButtonStartClick(); }));
    connect(ButtonAddFiles, &QPushButton::clicked, this,
            handler([this] { ButtonAddFilesClick(); }));
    connect(ButtonRemoveFiles, &QPushButton::clicked, this,
            handler([this] { ButtonRemoveFilesClick(); }));
    connect(ButtonKonfigurace, &QPushButton::clicked, this,
            handler([this] { ButtonKonfiguraceClick(); }));
    connect(ButtonSave, &QPushButton::clicked, this, handler([this] { ButtonSaveClick(); }));

    // Any change of the list makes the log's guard learn the listed files again.
    const auto forgetListedFiles = [this] { Run.Log.ForgetListedFiles(); };
    const QAbstractItemModel* list = ListFiles->model();
    connect(list, &QAbstractItemModel::rowsInserted, &listWatch_, forgetListedFiles);
    connect(list, &QAbstractItemModel::rowsRemoved, &listWatch_, forgetListedFiles);
    connect(list, &QAbstractItemModel::dataChanged, &listWatch_, forgetListedFiles);
    connect(list, &QAbstractItemModel::modelReset, &listWatch_, forgetListedFiles);
    connect(list, &QAbstractItemModel::layoutChanged, &listWatch_, forgetListedFiles);
}

TForm1::~TForm1() {
    if (Form1 == this) {
        Form1 = nullptr;
    }
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (activationPosted_) {
        return;
    }
    activationPosted_ = true;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // The first activation is the first show with the event loop running. The window system's
    // activation event may never come without a window manager (under a scheduler), so a
    // zero-delay timer stands for it.
    QTimer::singleShot(0, this, platform::handler([this] { FormActivate(); }));
}

void TForm1::FormActivate() {
    if (activated_) {
        return;
    }
    activated_ = true;
    LoadFileList();
    if (!Arguments.empty()) {
        RunAutoMode();
    }
}

bool TForm1::IsAutoModeArgument(const Text& argument) {
    const Text rest = argument.empty() ? Text{} : argument.substr(1);
    return platform::toLowerCp1250(rest) == "auto";
}

void TForm1::RunAutoMode() {
    for (const Text& argument : Arguments) {
        if (!IsAutoModeArgument(argument)) {
            continue;
        }
        AutoMode = true;
        // An unattended run shows nothing: an error goes to the log, and the program ends.
        ExitStatus = run::RunUnattended(Run.Log, [this] {
            ButtonStartClick();
            return ExitStatus;
        });
        application().Terminate();
        return; // one unattended run, however many arguments ask for it
    }
}

void TForm1::SetStartEnabled(bool enabled) {
    ButtonStart->setEnabled(enabled);
}

std::vector<Text> TForm1::ListItems() const {
    std::vector<Text> items;
    items.reserve(static_cast<std::size_t>(ListFiles->count()));
    for (int i = 0; i < ListFiles->count(); ++i) {
        // Items come only from Windows-1250 text, so the strict conversion always succeeds.
        items.push_back(platform::fromQString(ListFiles->item(i)->text()).value_or(Text{}));
    }
    return items;
}

void TForm1::addListItem(const Text& path) {
    // A long path does not fit the list, which cuts it off before the file's name: the tooltip
    // shows it whole, as plain text even where it looks like markup.
    auto* item = new QListWidgetItem(platform::toQString(path));
    const QString text = item->text();
    item->setToolTip(
        Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap) : text);
    ListFiles->addItem(item);
}

Text TForm1::Caption() const {
    return platform::fromQString(windowTitle()).value_or(Text{});
}

void TForm1::SetCaption(const Text& text) {
    setWindowTitle(platform::toQString(text));
}

void TForm1::Pump() {
    application().ProcessMessages();
}

void TForm1::ShowMessage(const Text& text) {
    platform::modal().ShowMessage(text);
}

bool TForm1::Unattended() const {
    return AutoMode;
}
