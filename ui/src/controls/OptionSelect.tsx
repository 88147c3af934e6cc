export interface OptionSelectProps {
  options: string[];
}

/** A native select; the element itself keeps the choice. */
export function OptionSelect({ options }: OptionSelectProps) {
  return (
    <select className="relative p-2 outline-1 outline-primary min-w-48 overflow-hidden font-semibold duration-300 cursor-pointer">
      {options.map((option, index) => (
        <option key={index} value={option}>
          {option}
        </option>
      ))}
    </select>
  );
}
