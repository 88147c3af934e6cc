import { useEffect, useRef, useState } from "react";
import { FontAwesomeIcon } from "@fortawesome/react-fontawesome";
import { faEllipsisVertical } from "@fortawesome/free-solid-svg-icons";
import { openFileDialog } from "../lib/native";

export const defaultModelPath = "C://Users/Default/Documents/Larkmoor-Model.gguf";

/** A path box with a browse button that asks the shell for a file. */
export function FileLocationField() {
  const [path, setPath] = useState(defaultModelPath);
  const mounted = useRef(false);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  function browse() {
    openFileDialog({ multiple: false, directory: false }).then(
      (chosen) => {
        if (mounted.current && typeof chosen === "string" && chosen !== "") {
          setPath(chosen);
        }
      },
      () => {
        // Refused or failed dialogs leave the path as it is.
      },
    );
  }

  return (
    <div className="flex bg-elevation-1 my-auto w-fit">
      <input
        type="text"
        value={path}
        onChange={(event) => setPath(event.target.value)}
        className="inset-ring-primary focus-visible:inset-ring-2 p-2 pl-4 outline-none w-128 overflow-x-scroll font-mono text-sm"
      />
      <button className="bg-elevation-1 mx-2 cursor-pointer" onClick={browse}>
        <FontAwesomeIcon icon={faEllipsisVertical} />
      </button>
    </div>
  );
}
