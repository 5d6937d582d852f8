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

QString browserSecretWatchScript() {
  return QStringLiteral(R"JS((() => {
  // Runs before the page's own scripts: a field the page turns from a password into text ("show
  // password") is marked, and remembered by name for this tab, before anyone inspects it.
  const key = '__tolvaneSecretFieldNames';
  const names = () => {
    try { return JSON.parse(sessionStorage.getItem(key) || '[]'); } catch (e) { return []; }
  };
  const remember = (el) => {
    if (!el || el.nodeType !== 1) return;
    el.setAttribute('data-tolvane-secret', '');
    const name = el.getAttribute('name');
    if (!name || name.length > 200) return;
    try {
      const known = names();
      if (!known.includes(name) && known.length < 200) sessionStorage.setItem(key, JSON.stringify(known.concat([name])));
    } catch (e) {}
  };
  const isPassword = (el) => el && el.nodeType === 1 && String(el.getAttribute('type') || '').toLowerCase() === 'password';
  const scan = (node) => {
    if (!node || node.nodeType !== 1) return;
    if (isPassword(node)) remember(node);
    if (node.querySelectorAll) for (const el of node.querySelectorAll('input[type]')) if (isPassword(el)) remember(el);
  };
  new MutationObserver((records) => {
    for (const record of records) {
      if (record.type === 'attributes' && String(record.oldValue || '').toLowerCase() === 'password') remember(record.target);
      else if (record.type === 'attributes' && isPassword(record.target)) remember(record.target);
      else if (record.type === 'childList') for (const node of record.addedNodes) scan(node);
    }
  }).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['type'], attributeOldValue: true });
  // What a form sends as a password keeps its name secret in the address that follows.
  document.addEventListener('submit', (event) => {
    const form = event.target;
    if (form && form.elements) for (const el of form.elements) if (isPassword(el) || el.hasAttribute('data-tolvane-secret')) remember(el);
  }, true);
})())JS");
}

QString browserInspectScript(const QStringList& knownSecretNames) {
  return QStringLiteral(R"JS((() => {
  %1
  const secretHint = /pass|pwd|secret|token|csrf|xsrf|otp|one[-_ ]?time|verification[-_ ]?code|cvv|cvc|csc|card[-_ ]?(number|num|no)|cc[-_ ]?(number|num)|security[-_ ]?code|pin[-_ ]?code|api[-_ ]?key|session|auth/i;
  // Short names that would match too much inside other words, taken as whole words only
  // ("pw_shown", "userPw", "pin"; not "pinned").
  const secretWords = new Set(['pw', 'pin', 'pword', 'passwd', 'pswd']);
  const namesSecret = (hint) => secretHint.test(hint) ||
    String(hint).replace(/([a-z0-9])([A-Z])/g, '$1 $2').toLowerCase().split(/[^a-z0-9]+/).some((word) => secretWords.has(word));
  const hidden = '[已隐藏]';
  // Names of fields that were passwords: given by earlier inspections and remembered in this tab.
  const knownNames = new Set(%3);
  try {
    for (const name of JSON.parse(sessionStorage.getItem('__tolvaneSecretFieldNames') || '[]')) knownNames.add(String(name));
  } catch (e) {}
  // A field once seen as a password stays secret after a script shows its text ("show password").
  const isSecret = (el) => {
    if (el.hasAttribute('data-tolvane-secret')) return true;
    const type = String(el.type || el.getAttribute('type') || '').toLowerCase();
    const complete = (el.getAttribute('autocomplete') || '').toLowerCase().split(/\s+/);
    const labels = el.labels ? Array.from(el.labels, (label) => label.innerText) : [];
    const name = el.getAttribute('name');
    const secret = type === 'password' || type === 'hidden' || (name !== null && knownNames.has(name)) ||
      complete.some((t) => t === 'current-password' || t === 'new-password' || t === 'one-time-code' || t.startsWith('cc-')) ||
      [name, el.id, el.getAttribute('aria-label'), el.getAttribute('placeholder'), ...labels]
        .some((hint) => hint && namesSecret(hint));
    if (secret) el.setAttribute('data-tolvane-secret', '');
    return secret;
  };
  // Query parameters that name a secret keep their names and lose their values.
  const safeUrl = (href) => {
    try {
      const url = new URL(href);
      if (url.password) url.password = hidden;
      for (const key of Array.from(url.searchParams.keys())) if (namesSecret(key) || knownNames.has(key)) url.searchParams.set(key, hidden);
      return url.href;
    } catch (e) {
      return href;
    }
  };
  for (const el of document.querySelectorAll('input,textarea,[contenteditable]')) isSecret(el);
  const elements = Array.from(document.querySelectorAll(%2)).slice(0, 200);
  let text = document.body && document.body.innerText ? document.body.innerText : '';
  const secretNames = new Set(knownNames);
  for (const el of document.querySelectorAll('[data-tolvane-secret]')) {
    const shown = el.isContentEditable ? el.innerText : '';
    if (shown && shown.trim()) text = text.split(shown).join(hidden);
    const name = el.getAttribute('name');
    if (name && name.length <= 200 && secretNames.size < 200) secretNames.add(name);
  }
  return {
    url: safeUrl(location.href),
    title: document.title,
    text: cut(text, 8000),
    secretNames: Array.from(secretNames),
    elements: elements.map((el, i) => {
      const agentId = 'tolvane-agent-' + i;
      el.setAttribute('data-tolvane-agent-id', agentId);
      const secret = isSecret(el);
      const value = !secret && el.value !== undefined && el.value !== null && String(el.value) !== '' ? String(el.value) : null;
      const own = secret && (el.isContentEditable || el.tagName === 'TEXTAREA') ? '' : el.innerText;
      const label = [own, value, el.getAttribute('aria-label')].find((v) => v) || '';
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
      .arg(QLatin1String(kCut), QLatin1String(kSelector), jsonLiteral(encodeSecretFieldNames(knownSecretNames)));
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
