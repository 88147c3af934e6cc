// Posts a message to the shell; resolves with the shell's answer (a value
// the shell encoded as JSON) or rejects with its error text. The handler is
// taken before any page script runs, so the page cannot swap it.
const transport = (() => {
  const handler = window.webkit.messageHandlers.larkmoor;
  const postMessage = handler.postMessage.bind(handler);
  return Object.freeze({ post: (message) => postMessage(message) });
})();
