// The page's alert and confirm boxes become the system's message boxes.
// alert returns at once; confirm returns a promise of true or false instead
// of blocking the page.
{
  const textOf = (args) => (args.length === 0 ? "" : String(args[0]));
  window.alert = function alert(...args) {
    invoke("plugin:dialog|message", { message: textOf(args) }).catch(() => {});
  };
  window.confirm = async function confirm(...args) {
    return (await invoke("plugin:dialog|confirm", { message: textOf(args) })) === true;
  };
}
