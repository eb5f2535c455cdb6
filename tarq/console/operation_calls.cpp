// Calling an operation: nothing is called and nothing changes when the line does not parse; the
// output variables are made just before the call; the string handles made for the block go
// with it after the call.
#include "operation_calls.h"

#include "console.h"
#include "data/data_store.h"
#include "data/error_codes.h"
#include "data_commands.h"
#include "error_text.h"
#include "host/host.h"
#include "language/command_line.h"
#include "language/lexer.h"
#include "language/values.h"

namespace tarq {

namespace {

// Declared output variables that do not exist yet are made: numbers 0, strings empty. One that
// exists keeps its value until the operation stores a new one.
int MakeOutputVariables(DataStore& data, const RegisteredOperation& operation, std::string* refused) {
    for (const std::string& name : OutputVariableNames(operation.numericOutputs)) {
        const int error = data.KindOf(name) == ObjectKind::kVariable ? 0 : data.SetVariable(name, {});
        if (error) {
            *refused = name;
            return error;
        }
    }
    for (const std::string& name : OutputVariableNames(operation.stringOutputs)) {
        const int error = data.KindOf(name) == ObjectKind::kString ? 0 : data.SetString(name, "");
        if (error) {
            *refused = name;
            return error;
        }
    }
    return 0;
}

}  // namespace

const RegisteredOperation* FindOperation(Host& host, const std::string& name) {
    if (!host.Running()) return nullptr;
    for (const RegisteredOperation& operation : host.Operations())
        if (SameName(operation.layout.operationName, name)) return &operation;
    return nullptr;
}

bool RunOperation(Console& console, Host& host, const RegisteredOperation& operation, const std::string& arguments) {
    ParameterBlock block;
    std::string problem;
    const std::unique_ptr<ValueSource> values = NewStoreValues(host.Data());
    if (int error = ParseCommandLine(arguments, operation.layout, values.get(), host.Data(), &block, &problem)) {
        console.Fail(ErrorLine(host, error) + " " + problem);
        console.Hint("help " + operation.layout.operationName + " shows the template and an example");
        return false;
    }
    std::string refused;
    if (int error = MakeOutputVariables(host.Data(), operation, &refused)) {
        console.Fail(ErrorLine(host, error) + " The output variable " + refused + " cannot be made.");
        return false;
    }
    const int result = operation.execute(block.Data());
    if (result == 0) return true;
    console.Fail(ErrorLine(host, result));
    console.Hint(NextStep(result));
    return false;
}

}  // namespace tarq
