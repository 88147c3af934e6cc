// Elements marked with data-drag-region (any value but "false") move the
// window: a press starts dragging, a double press toggles maximisation. Only
// the element that received the press counts, not its ancestors. The
// listener is the document's first (it is added before any page script) and
// runs in the capture phase, so a press it takes reaches no page listener.
document.addEventListener("mousedown", (event) => {
  const target = event.target;
  if (!(target instanceof Element) || !target.hasAttribute("data-drag-region")) return;
  if (target.getAttribute("data-drag-region") === "false") return;
  if (event.button !== 0 || (event.detail !== 1 && event.detail !== 2)) return;
  event.preventDefault();
  event.stopImmediatePropagation();
  const command = event.detail === 2 ? "internal_toggle_maximize" : "start_dragging";
  invoke("plugin:window|" + command).catch(() => {});
}, true);
