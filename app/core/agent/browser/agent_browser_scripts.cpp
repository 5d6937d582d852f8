#include "app/core/agent/browser/agent_browser_scripts.h"

#include "app/core/agent/browser/agent_browser_codec.h"
#include "common/json.h"

namespace app {

namespace {

constexpr auto kSelector = R"JS('a,button,input,textarea,select,[role="button"],[contenteditable="true"]')JS";

// Cuts at a code-unit count without splitting a surrogate pair.
constexpr auto kCut = R"JS(const cut = (value, limit) => {
  const text = String(value);
  if (text.length <= limit) return text;
  const code = text.charCodeAt(limit - 1);
  return text.slice(0, code >= 0xd800 && code <= 0xdbff ? limit - 1 : limit);
};)JS";

QString jsonLiteral(const common::Json& value) { return QString::fromStdString(common::writeJson(value)); }

}  // namespace

QString browserInspectScript() {
  return QStringLiteral(R"JS((() => {
  %1
  const secretHint = /pass(word|wd)?|passcode|one[-_ ]?time|otp|verification[-_ ]?code|cvv|cvc|csc|card[-_ ]?(number|num|no)|cc[-_ ]?(number|num)|security[-_ ]?code|pin[-_ ]?code/i;
  const isSecret = (el) => {
    const type = (el.getAttribute('type') || '').toLowerCase();
    if (type === 'password') return true;
    const complete = (el.getAttribute('autocomplete') || '').toLowerCase().split(/\s+/);
    if (complete.some((t) => t === 'current-password' || t === 'new-password' || t === 'one-time-code' || t.startsWith('cc-'))) return true;
    return [el.getAttribute('name'), el.id, el.getAttribute('aria-label'), el.getAttribute('placeholder')]
      .some((hint) => hint && secretHint.test(hint));
  };
  const elements = Array.from(document.querySelectorAll(%2)).slice(0, 200);
  return {
    url: location.href,
    title: document.title,
    text: document.body && document.body.innerText ? cut(document.body.innerText, 8000) : '',
    elements: elements.map((el, i) => {
      const agentId = 'tolvane-agent-' + i;
      el.setAttribute('data-tolvane-agent-id', agentId);
      const secret = isSecret(el);
      const value = !secret && el.value !== undefined && el.value !== null && String(el.value) !== '' ? String(el.value) : null;
      const label = [el.innerText, value, el.getAttribute('aria-label')].find((v) => v) || '';
      return {
        agentId,
        tag: el.tagName.toLowerCase(),
        type: el.getAttribute('type'),
        text: cut(String(label).trim(), 160),
        ariaLabel: el.getAttribute('aria-label'),
        name: el.getAttribute('name'),
        placeholder: el.getAttribute('placeholder'),
        value,
      };
    }),
  };
})())JS")
      .arg(QLatin1String(kCut), QLatin1String(kSelector));
}

QString browserTargetActionScript(const QString& action, const AiAgentBrowserTarget& target, const QString& text) {
  return QStringLiteral(R"JS((() => {
  const target = %1;
  const action = %2;
  const text = %3;
  let el = null;
  if (target.agentId) el = document.querySelector('[data-tolvane-agent-id="' + CSS.escape(String(target.agentId)) + '"]');
  else if (target.selector) el = document.querySelector(String(target.selector));
  else if (Number.isInteger(target.index)) el = document.querySelectorAll(%4)[target.index] || null;
  if (!el) return { ok: false };
  el.scrollIntoView({ block: 'center', inline: 'center' });
  if (action === 'click') {
    el.click();
    return { ok: true, action: 'click' };
  }
  el.focus();
  if (el.isContentEditable) {
    el.innerText = text;
  } else {
    const property = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(el), 'value');
    if (property && property.set) property.set.call(el, text);
    else el.value = text;
  }
  el.dispatchEvent(new Event('input', { bubbles: true }));
  el.dispatchEvent(new Event('change', { bubbles: true }));
  return { ok: true, action: 'type' };
})())JS")
      .arg(jsonLiteral(encodeBrowserTarget(target)), jsonLiteral(action.toStdString()),
           jsonLiteral(text.toStdString()), QLatin1String(kSelector));
}

QString browserScrollScript(double delta) {
  return QStringLiteral(R"JS((() => {
  window.scrollBy(0, %1);
  return { x: window.scrollX, y: window.scrollY, height: document.documentElement.scrollHeight, viewportHeight: window.innerHeight };
})())JS")
      .arg(jsonLiteral(delta));
}

QString browserLocationScript(const QString& address) {
  return QStringLiteral("location.href = ") + jsonLiteral(address.toStdString());
}

}  // namespace app
