#pragma once

#include <QListWidget>
#include <QStringList>

namespace quorvel {

// A row of tokens, as a token field shows them. An offering row hands out copies of its tokens
// by drag and drop (or a double click); an ordering row takes them, lets them be dragged into
// another order, and drops a token on a double click.
class TokenListWidget final : public QListWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TokenListWidget)

public:
    enum class Role { Offering, Ordering };

    explicit TokenListWidget(Role role, QWidget *parent = nullptr);

    QStringList tokens() const;
    void setTokens(const QStringList &tokens);
    // Appends a token (an ordering row only).
    void appendToken(const QString &token);

signals:
    void tokensChanged(const QStringList &tokens);
    // A double click on an offered token.
    void tokenChosen(const QString &token);

protected:
    void startDrag(Qt::DropActions supportedActions) override;

private:
    void announce();

    Role m_role;
    bool m_settingTokens = false;
};

} // namespace quorvel
