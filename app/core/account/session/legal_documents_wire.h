#pragma once

#include <QByteArray>
#include <QString>

#include <utility>

#include "app/core/account/session/legal_documents.h"
#include "common/json.h"

// The documents record ({"version", "updatedAt", "documents": [{"id", "title", "sections"}]}) of
// the packaged asset and of an online agreement, and the service's agreement reply.
namespace app::account {

// Throws common::JsonTypeError when "version" or "updatedAt" is not a text.
LegalDocuments legalDocumentsFromRecord(const common::Json& record);
// The markdown of an online agreement as sections [{"title", "paragraphs"}]; empty when none.
common::Json markdownSections(const QString& markdown, const QString& title);
// An agreement reply as a one-document record named `id`, and its revision; throws LegalDocumentError.
std::pair<LegalDocuments, QString> readOnlineAgreement(const QString& id, const QByteArray& body);

}  // namespace app::account
