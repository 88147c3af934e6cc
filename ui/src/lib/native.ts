/** Options passed through to the shell's bridge untouched. */
export type InvokeOptions = Record<string, unknown>;

export interface NativeBridgeApi {
  invoke(command: string, args: Record<string, unknown>, options?: InvokeOptions): Promise<unknown>;
}

declare global {
  interface Window {
    /** Defined by the shell before any page script runs. */
    NativeBridge: NativeBridgeApi;
  }
}

/** Calls a native command through the shell's bridge and returns its promise as is. */
export function invokeNative<T = unknown>(
  command: string,
  args: Record<string, unknown> = {},
  options?: InvokeOptions,
): Promise<T> {
  return window.NativeBridge.invoke(command, args, options) as Promise<T>;
}

export interface OpenDialogOptions {
  multiple?: boolean;
  directory?: boolean;
  [option: string]: unknown;
}

/**
 * Shows the system's file-open dialog. Resolves with the chosen path (or paths),
 * or null when the user cancels. A missing bridge or a refused call rejects.
 */
export async function openFileDialog(
  options: OpenDialogOptions = {},
): Promise<string | string[] | null> {
  if (typeof options === "object" && options !== null) {
    Object.freeze(options);
  }
  return invokeNative<string | string[] | null>("plugin:dialog|open", { options });
}
