// Hands link clicks that leave the app to the system: a primary click on a
// link to another origin that opens a new window (target "_blank"), or any
// primary click on such a link with Ctrl or Shift held. Every other click is
// left to the page and the web view.
{
  const schemes = new Set(["http:", "https:", "mailto:", "tel:"]);
  const linkOn = (event) => {
    for (const node of event.composedPath()) {
      if (node instanceof HTMLAnchorElement || node instanceof HTMLAreaElement) return node;
    }
    return null;
  };
  window.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = linkOn(event);
    if (link === null || !link.hasAttribute("href") || link.href === "") return;
    if (link.target !== "_blank" && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try {
      url = new URL(link.href, location.href);
    } catch {
      return;
    }
    // URL gives "null" as the origin of schemes it does not know (such as
    // the app's own), so compare scheme and host as well.
    const sameOrigin =
      url.origin === location.origin ||
      (url.protocol === location.protocol && url.host === location.host);
    if (sameOrigin || !schemes.has(url.protocol)) return;
    event.preventDefault();
    invoke("plugin:opener|open_url", { url: url.href }).catch(() => {});
  });
}
