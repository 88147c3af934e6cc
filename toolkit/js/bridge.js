// NativeBridge: the page's one way to the shell. invoke(command, args = {},
// options) returns a promise of the command's result; it rejects with the
// command's error text.
const invoke = (() => {
  const toBase64 = (bytes) => {
    let binary = "";
    for (let i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(binary);
  };
  const fromBase64 = (text) => {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes.buffer;
  };
  const payloadOf = (args) => {
    if (args instanceof ArrayBuffer) return { bytes: toBase64(new Uint8Array(args)) };
    if (ArrayBuffer.isView(args)) {
      return { bytes: toBase64(new Uint8Array(args.buffer, args.byteOffset, args.byteLength)) };
    }
    return { json: args };
  };
  const headersOf = (headers) => {
    const out = {};
    if (!headers) return out;
    const entries =
      typeof headers.entries === "function" && !Array.isArray(headers)
        ? headers.entries()
        : Array.isArray(headers)
          ? headers
          : Object.entries(headers);
    for (const [name, value] of entries) out[String(name)] = String(value);
    return out;
  };
  const answerOf = (answer) => {
    if (answer && typeof answer === "object") {
      if ("json" in answer) return answer.json;
      if ("text" in answer) return answer.text;
      if ("bytes" in answer) return fromBase64(answer.bytes);
    }
    return answer;
  };
  const errorText = (error) => (error instanceof Error ? error.message : error);

  // The key is given only to the app's own documents: a page from any other
  // origin that ends up in the window can call nothing. The document's URL is
  // taken now, before any page script runs, and travels with every call.
  const documentUrl = location.href;
  const key = location.origin === shell.origin ? shell.key : "";

  // Calls made before the transport is in place wait here, in call order.
  const queue = [];
  let ready = false;
  const send = (message) =>
    transport.post(message).then(answerOf, (error) => Promise.reject(errorText(error)));
  const flush = () => {
    ready = true;
    for (const { message, resolve, reject } of queue.splice(0)) send(message).then(resolve, reject);
  };
  if (transport) flush();

  return (command, args = {}, options = undefined) => {
    let message;
    try {
      message = JSON.stringify({
        kind: "invoke",
        key,
        url: documentUrl,
        command,
        payload: payloadOf(args),
        headers: headersOf(options?.headers),
      });
    } catch (error) {
      return Promise.reject(errorText(error));
    }
    if (ready) return send(message);
    return new Promise((resolve, reject) => queue.push({ message, resolve, reject }));
  };
})();

Object.defineProperty(window, "NativeBridge", {
  value: Object.freeze({
    invoke,
    metadata,
    ...eventApi,
  }),
  enumerable: true,
});
Object.defineProperty(window, "isLarkmoorShell", { value: true, enumerable: true });
