// The labels of the window and web view this page runs in.
const metadata = Object.freeze({
  currentWindow: Object.freeze({ label: shell.windowLabel }),
  currentWebview: Object.freeze({ label: shell.webviewLabel }),
});
