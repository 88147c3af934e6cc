/** A plain text box; the element itself keeps what is typed. */
export function TextField() {
  return <input type="text" />;
}
